#pragma once

#include <array>

namespace sonelle {

// The numbers behind the spectrum display: a smoothed level per frequency bin and a
// falling peak mark per bar, both in pixels of the drawing surface. No widgets here: the
// view feeds it transform magnitudes and draws the bars it hands back.
//
// Window thread only. Nothing is allocated after construction.
class SpectrumLevels {
public:
    static constexpr int kBins = 256;  // bins 0..255 are shown; bin 0 never moves
    static constexpr int kBars = 32;   // one bar per 8 bins

    // One bar as drawn, in surface pixels. Stripes one pixel high and `width` wide are drawn
    // at y = surface height, height − 2, height − 4 ... while y ≥ surface height − `height`
    // (the first one sits just below the surface, so a bar of 0 or 1 shows nothing); the
    // peak mark is one such line at `peakY`. A `width` of 0 draws nothing.
    struct Bar {
        int x;
        int width;
        int height;
        int peakY;
    };

    // Takes a new set of transform magnitudes (0..1 for a full-scale sine; `count` of them,
    // 1024 from a 2048-point transform). Bin i (1..255) is fed from fft[i + 1], weighted up
    // towards the high bins and scaled to pixels: a louder value lifts the level at once, cut
    // to `surfaceHeight`; otherwise the level falls by one pixel (to 0 once at or below 1).
    // Magnitudes past `count` (or all of them when `fft` is null) count as silence.
    void update(const float* fft, int count, int surfaceHeight);

    // Lays out the 32 bars on a surface of the given size and moves the peak marks one tick:
    // each falls by 0.3 pixel and is lifted to its bar when the bar is higher. Call once per
    // drawn picture, since the peaks fall with every call.
    void bars(int surfaceWidth, int surfaceHeight, std::array<Bar, kBars>& out);

    // In pixels; bins outside 0..255 read as 0. Peaks are kept at bins 0, 8 ... 248.
    float level(int bin) const;
    float peak(int bin) const;

    // Everything back to 0 (playback stopped).
    void clear();

private:
    std::array<float, kBins> m_level{};
    std::array<float, kBins> m_peak{};
};

}  // namespace sonelle
