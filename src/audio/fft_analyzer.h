#pragma once

#include <array>
#include <cstddef>

struct AVTXContext;

namespace sonelle::audio {

// 2048-point FFT of real samples with a periodic Hann window: 1024 magnitudes, scaled so
// that a full-scale sine centred on a bin reads 1.0. Not thread-safe: one owner.
class FftAnalyzer {
public:
    static constexpr int kSize = 2048;
    FftAnalyzer();
    ~FftAnalyzer();
    FftAnalyzer(const FftAnalyzer&) = delete;
    FftAnalyzer& operator=(const FftAnalyzer&) = delete;

    // False when FFmpeg's transform could not be set up.
    bool magnitudes(const float* samples, float* out);

private:
    AVTXContext* m_context = nullptr;
    void (*m_transform)(AVTXContext*, void*, void*, std::ptrdiff_t) = nullptr;
    std::array<float, kSize> m_window{};
    // FFmpeg's SIMD transforms want aligned buffers.
    alignas(64) std::array<float, kSize> m_input{};
    alignas(64) std::array<float, kSize + 2> m_output{};  // kSize / 2 + 1 complex values
};

}  // namespace sonelle::audio
