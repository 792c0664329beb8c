#pragma once

namespace sonelle::testing {

// AddressSanitizer keeps freed memory in quarantine, so the resident size of a process
// says nothing about what it holds; its leak checker looks at that instead.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kResidentSizeIsMeaningful = false;
#else
inline constexpr bool kResidentSizeIsMeaningful = true;
#endif

}  // namespace sonelle::testing
