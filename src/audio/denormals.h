#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif
#include <cstdint>

namespace sonelle::audio {

// Sets the calling thread's floating-point unit to flush denormal results to zero and
// to read denormal inputs as zero. Filter and reverb tails decay into denormals, which
// cost a hundred times a normal operation on x86; the audible result is the same. Call
// it at the start of every thread that runs DSP (it is per thread and cheap).
inline void flushDenormals()
{
#if defined(__x86_64__) || defined(__i386__)
    constexpr unsigned kFlushToZero = 0x8000;     // MXCSR bit 15
    constexpr unsigned kDenormalsAreZero = 0x0040;  // MXCSR bit 6
    _mm_setcsr(_mm_getcsr() | kFlushToZero | kDenormalsAreZero);
#elif defined(__aarch64__)
    std::uint64_t fpcr;
    asm volatile("mrs %0, fpcr" : "=r"(fpcr));
    asm volatile("msr fpcr, %0" : : "r"(fpcr | (std::uint64_t(1) << 24)));  // FZ
#endif
}

}  // namespace sonelle::audio
