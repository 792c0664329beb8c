/*
 * Turns a block of kSize samples into magnitudes: the constructor builds the window and the
 * transform once, and each call windows, transforms and takes bin lengths.
 */
#include "audio/fft_analyzer.h"

extern "C" {
#include <libavutil/tx.h>
}

#include <cmath>
#include <numbers>

namespace sonelle::audio {

FftAnalyzer::FftAnalyzer()
{
    for (int i = 0; i < kSize; ++i)
        m_window[i] = float(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / kSize));
    // The window averages 0.5, so a centred unit sine gives 2048 / 4 = 512 unscaled; 4 / 2048
    // brings that to 1.
    const float scale = 4.0f / kSize;
    av_tx_fn fn = nullptr;
    if (av_tx_init(&m_context, &fn, AV_TX_FLOAT_RDFT, 0, kSize, &scale, 0) == 0)
        m_transform = reinterpret_cast<decltype(m_transform)>(fn);
}

FftAnalyzer::~FftAnalyzer()
{
    av_tx_uninit(&m_context);
}

bool FftAnalyzer::magnitudes(const float* samples, float* out)
{
    if (!m_context || !m_transform)
        return false;
    for (int i = 0; i < kSize; ++i)
        m_input[i] = samples[i] * m_window[i];
    m_transform(m_context, m_output.data(), m_input.data(), sizeof(float));  // stride: one real sample
    // Output is interleaved real and imaginary parts; the last bin, kSize / 2, is left out.
    for (int i = 0; i < kSize / 2; ++i)
        out[i] = std::hypot(m_output[2 * i], m_output[2 * i + 1]);
    return true;
}

}  // namespace sonelle::audio
