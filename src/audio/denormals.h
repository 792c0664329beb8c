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

// Flushes denormals for its lifetime and then restores the thread's previous mode: for
// DSP run on a caller's thread (a manual-clock render mixes on the caller's).
class ScopedDenormalsFlushed {
public:
#if defined(__x86_64__) || defined(__i386__)
    ScopedDenormalsFlushed() : m_saved(_mm_getcsr()) { flushDenormals(); }
    ~ScopedDenormalsFlushed() { _mm_setcsr(m_saved); }

private:
    unsigned m_saved;
#elif defined(__aarch64__)
    ScopedDenormalsFlushed()
    {
        asm volatile("mrs %0, fpcr" : "=r"(m_saved));
        flushDenormals();
    }
    ~ScopedDenormalsFlushed() { asm volatile("msr fpcr, %0" : : "r"(m_saved)); }

private:
    std::uint64_t m_saved;
#endif
    ScopedDenormalsFlushed(const ScopedDenormalsFlushed&) = delete;
    ScopedDenormalsFlushed& operator=(const ScopedDenormalsFlushed&) = delete;
};

}  // namespace sonelle::audio
