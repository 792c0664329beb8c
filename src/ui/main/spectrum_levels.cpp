#include "ui/main/spectrum_levels.h"

#include <algorithm>
#include <cmath>

namespace sonelle {

namespace {

constexpr int kBinsPerBar = SpectrumLevels::kBins / SpectrumLevels::kBars;  // 8
constexpr double kPixelsPerUnit = 40.0;   // px for a magnitude of 1, before the tilt
constexpr double kTiltPerBin = 0.25;      // high bins are weak; bin i is lifted by 1 + i/4
constexpr float kLevelFallPx = 1.0f;      // per update
constexpr double kPeakFallPx = 0.3;       // per drawn picture
constexpr int kPeakGapPx = 2;             // the peak mark sits this far above its value

}  // namespace

void SpectrumLevels::update(const float* fft, int count, int surfaceHeight)
{
    const float cut = static_cast<float>(std::max(surfaceHeight, 0));
    for (int i = 1; i < kBins; ++i) {
        const int source = i + 1;
        const double magnitude = (fft && source < count) ? fft[source] : 0.0;
        const double v = magnitude * (1.0 + i * kTiltPerBin) * kPixelsPerUnit;
        float& level = m_level[i];
        if (v > level)  // false for NaN: a broken value decays like silence
            level = std::min(static_cast<float>(v), cut);
        else
            level = level > kLevelFallPx ? level - kLevelFallPx : 0.0f;
    }
}

void SpectrumLevels::bars(int surfaceWidth, int surfaceHeight, std::array<Bar, kBars>& out)
{
    // Bars (width - 30) / 30 px wide with 1 px gaps: 7 px on the usual 250 px surface,
    // where the last bar starts at 249 and is cut by the edge. A surface narrower than
    // 30 px gets empty bars rather than negative widths.
    const int width = std::max((surfaceWidth - 30) / 30, 0);
    int x = 1;
    for (int bar = 0; bar < kBars; ++bar) {
        const int first = bar * kBinsPerBar;
        double sum = 0.0;
        for (int i = first; i < first + kBinsPerBar; ++i)
            sum += m_level[i];
        // nearbyint: halves to even under the default rounding mode.
        const int height = static_cast<int>(std::nearbyint(sum / kBinsPerBar));

        float& peak = m_peak[first];
        peak = static_cast<float>(peak - kPeakFallPx);
        if (peak >= surfaceHeight)  // the surface shrank under the mark
            peak = static_cast<float>(height);
        if (height > peak)
            peak = static_cast<float>(height);
        const double peakY = static_cast<double>(surfaceHeight) - peak - kPeakGapPx;

        out[bar] = Bar{x, width, height, static_cast<int>(std::nearbyint(peakY))};
        x += width + 1;
    }
}

float SpectrumLevels::level(int bin) const
{
    return bin >= 0 && bin < kBins ? m_level[bin] : 0.0f;
}

float SpectrumLevels::peak(int bin) const
{
    return bin >= 0 && bin < kBins ? m_peak[bin] : 0.0f;
}

void SpectrumLevels::clear()
{
    m_level.fill(0.0f);
    m_peak.fill(0.0f);
}

}  // namespace sonelle
