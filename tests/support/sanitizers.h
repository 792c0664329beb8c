#pragma once

namespace sonelle::testing {

// The resident size of a process says nothing about what it holds under a sanitizer:
// AddressSanitizer keeps freed memory in quarantine, and ThreadSanitizer's shadow memory
// and per-thread histories grow with every address and thread the program touches.
// AddressSanitizer's leak checker looks at what the process holds instead.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kResidentSizeIsMeaningful = false;
#else
inline constexpr bool kResidentSizeIsMeaningful = true;
#endif

}  // namespace sonelle::testing
