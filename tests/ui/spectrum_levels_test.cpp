#include "ui/main/spectrum_levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

using namespace sonelle;

namespace {

using Bars = std::array<SpectrumLevels::Bar, SpectrumLevels::kBars>;

constexpr int kFftSize = 1024;
constexpr int kHeight = 16;
constexpr int kWidth = 250;

// Transform magnitudes feeding the given bins (bin i reads magnitude i + 1).
std::vector<float> magnitudes(std::initializer_list<int> bins, float value)
{
    std::vector<float> fft(kFftSize, 0.0f);
    for (int bin : bins)
        fft[bin + 1] = value;
    return fft;
}

std::vector<float> fullScaleEverywhere()
{
    return std::vector<float>(kFftSize, 1.0f);
}

// One tick of the display: new magnitudes, then the bars drawn.
Bars tick(SpectrumLevels& levels, const std::vector<float>& fft, int height = kHeight)
{
    Bars out{};
    levels.update(fft.data(), int(fft.size()), height);
    levels.bars(kWidth, height, out);
    return out;
}

}  // namespace

TEST(SpectrumLevels, SilenceLowersLevelsByOnePixelAndPeaksByPointThreeAboveTheBars)
{
    SpectrumLevels levels;
    tick(levels, fullScaleEverywhere());
    for (int bin = 1; bin < SpectrumLevels::kBins; ++bin)
        ASSERT_EQ(levels.level(bin), float(kHeight)) << bin;

    const std::vector<float> silence(kFftSize, 0.0f);
    for (int k = 1; k <= 60; ++k) {
        const Bars bars = tick(levels, silence);
        const float expectedLevel = float(std::max(kHeight - k, 0));
        for (int bin = 1; bin < SpectrumLevels::kBins; ++bin)
            ASSERT_EQ(levels.level(bin), expectedLevel) << "tick " << k << " bin " << bin;
        // Bar 0 includes the silent bin 0, so its bar and peak are lower; the others all
        // started from the full height.
        for (int bar = 1; bar < SpectrumLevels::kBars; ++bar) {
            ASSERT_NEAR(levels.peak(bar * 8), std::max(kHeight - 0.3 * k, 0.0), 1e-3)
                << "tick " << k << " bar " << bar;
            ASSERT_EQ(bars[bar].height, int(expectedLevel));
        }
        for (const SpectrumLevels::Bar& bar : bars)  // the mark never touches its bar
            ASSERT_LE(bar.peakY, kHeight - bar.height - 2) << "tick " << k;
    }
    EXPECT_EQ(levels.peak(8), 0.0f);  // settled at the empty bar, not below it
}

TEST(SpectrumLevels, LoudValuesAreCutToTheSurfaceHeight)
{
    struct Case {
        float magnitude;
        int height;
        float expected;
    };
    // Bin 255 is lifted by 1 + 255/4 and scaled by 40: 2590 px for a full-scale value.
    const Case cases[] = {
        {1.0f, 16, 16.0f},
        {1.0f, 1, 1.0f},
        {1.0f, 3000, 2590.0f},
        {0.001f, 16, 2.59f},
        {0.0f, 16, 0.0f},
    };
    for (const Case& c : cases) {
        SpectrumLevels levels;
        const std::vector<float> fft = magnitudes({255}, c.magnitude);
        levels.update(fft.data(), kFftSize, c.height);
        EXPECT_NEAR(levels.level(255), c.expected, 1e-3) << c.magnitude << " at height " << c.height;
        EXPECT_EQ(levels.level(254), 0.0f);
    }
}

TEST(SpectrumLevels, EachBinReadsTheMagnitudeAfterItAndBinZeroNeverMoves)
{
    SpectrumLevels levels;
    std::vector<float> fft(kFftSize, 0.0f);
    fft[0] = 1.0f;
    fft[1] = 1.0f;       // would be bin 0
    fft[2] = 0.1f;       // bin 1: 0.1 x 1.25 x 40 = 5 px
    fft[13] = 0.0625f;   // bin 12: x 4 x 40 = 10 px
    levels.update(fft.data(), kFftSize, kHeight);
    EXPECT_EQ(levels.level(0), 0.0f);
    EXPECT_NEAR(levels.level(1), 5.0f, 1e-5);
    EXPECT_EQ(levels.level(12), 10.0f);
    EXPECT_EQ(levels.level(2), 0.0f);
    EXPECT_EQ(levels.level(11), 0.0f);

    tick(levels, fullScaleEverywhere());
    EXPECT_EQ(levels.level(0), 0.0f);
    EXPECT_EQ(levels.level(-1), 0.0f);
    EXPECT_EQ(levels.level(SpectrumLevels::kBins), 0.0f);
}

TEST(SpectrumLevels, MissingMagnitudesCountAsSilence)
{
    SpectrumLevels levels;
    tick(levels, fullScaleEverywhere());

    // Ten magnitudes reach bins 1..8 (bin i reads magnitude i + 1); the rest fall.
    const std::array<float, 10> few = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    levels.update(few.data(), int(few.size()), kHeight);
    EXPECT_EQ(levels.level(8), float(kHeight));
    EXPECT_EQ(levels.level(9), float(kHeight - 1));
    EXPECT_EQ(levels.level(255), float(kHeight - 1));

    levels.update(nullptr, kFftSize, kHeight);
    EXPECT_EQ(levels.level(1), float(kHeight - 1));
    levels.update(few.data(), 0, kHeight);
    EXPECT_EQ(levels.level(1), float(kHeight - 2));
}

TEST(SpectrumLevels, BarGeometryFollowsTheSurfaceWidth)
{
    struct Case {
        int width;
        int barWidth;
    };
    const Case cases[] = {
        {250, 7},  // the usual surface: bars every 8 px, the last at 249, cut by the edge
        {60, 1},
        {89, 1},
        {90, 2},
        {30, 0},
        {10, 0},  // narrower than the margin: empty bars, never negative
    };
    for (const Case& c : cases) {
        SpectrumLevels levels;
        Bars bars{};
        levels.bars(c.width, kHeight, bars);
        for (int i = 0; i < SpectrumLevels::kBars; ++i) {
            EXPECT_EQ(bars[i].width, c.barWidth) << "width " << c.width << " bar " << i;
            EXPECT_EQ(bars[i].x, 1 + i * (c.barWidth + 1)) << "width " << c.width << " bar " << i;
        }
    }
    SpectrumLevels levels;
    Bars bars{};
    levels.bars(kWidth, kHeight, bars);
    EXPECT_EQ(bars[31].x, 249);
    EXPECT_EQ(bars[1].x, 9);
}

TEST(SpectrumLevels, BarIsTheAverageOfItsEightBinsRoundedHalfToEven)
{
    struct Case {
        int level;  // of bin 8 alone, the other seven of bar 1 silent
        int bar;
    };
    const Case cases[] = {{3, 0}, {4, 0}, {5, 1}, {12, 2}, {20, 2}, {28, 4}, {36, 4}, {37, 5}};
    constexpr int kTall = 40;
    for (const Case& c : cases) {
        SpectrumLevels levels;
        // A full-scale value cut to c.level leaves exactly that many pixels.
        const std::vector<float> fft = magnitudes({8}, 1.0f);
        levels.update(fft.data(), kFftSize, c.level);
        ASSERT_EQ(levels.level(8), float(c.level));
        Bars bars{};
        levels.bars(kWidth, kTall, bars);
        EXPECT_EQ(bars[1].height, c.bar) << "level " << c.level;
        EXPECT_EQ(bars[1].peakY, kTall - c.bar - 2) << "level " << c.level;
        EXPECT_EQ(bars[0].height, 0);
    }
}

TEST(SpectrumLevels, PeakLineIsRoundedNotCut)
{
    // From a full bar at height 16 the peak falls 0.3 a tick while the bar falls 1, so the
    // line sits at 16 - (16 - 0.3 k) - 2 = 0.3 k - 2.
    struct Case {
        int ticks;
        int peakY;
    };
    const Case cases[] = {{0, -2}, {1, -2}, {2, -1}, {4, -1}, {6, 0}, {8, 0}, {9, 1}, {12, 2}, {20, 4}};
    for (const Case& c : cases) {
        SpectrumLevels levels;
        Bars bars = tick(levels, fullScaleEverywhere());
        const std::vector<float> silence(kFftSize, 0.0f);
        for (int k = 0; k < c.ticks; ++k)
            bars = tick(levels, silence);
        EXPECT_EQ(bars[1].peakY, c.peakY) << c.ticks << " ticks";
    }
}

TEST(SpectrumLevels, APeakAboveAShrunkSurfaceDropsToItsBar)
{
    SpectrumLevels levels;
    tick(levels, fullScaleEverywhere(), 40);
    EXPECT_EQ(levels.peak(8), 40.0f);
    // Levels fall to 39; on a surface 8 high the mark is reset to the bar, not kept at 39.7.
    const Bars bars = tick(levels, std::vector<float>(kFftSize, 0.0f), 8);
    EXPECT_EQ(levels.peak(8), 39.0f);
    EXPECT_EQ(bars[1].peakY, 8 - 39 - 2);
}

TEST(SpectrumLevels, ClearForgetsLevelsAndPeaks)
{
    SpectrumLevels levels;
    tick(levels, fullScaleEverywhere());
    levels.clear();
    for (int bin = 0; bin < SpectrumLevels::kBins; ++bin) {
        ASSERT_EQ(levels.level(bin), 0.0f);
        ASSERT_EQ(levels.peak(bin), 0.0f);
    }
    Bars bars{};
    levels.bars(kWidth, kHeight, bars);
    for (const SpectrumLevels::Bar& bar : bars) {
        EXPECT_EQ(bar.height, 0);
        EXPECT_EQ(bar.peakY, kHeight - 2);
    }
}
