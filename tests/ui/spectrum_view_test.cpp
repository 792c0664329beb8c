#include "ui/main/spectrum_view.h"
#include "audio/library.h"
#include "support/audio_fixtures.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <array>

using namespace sonelle;

namespace {

constexpr QRgb kBlack = 0xFF000000;

QImage picture(SpectrumView& view)
{
    return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

int blackPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == kBlack;
    return count;
}

// A fetch that hands out a set of magnitudes, or fails, and counts its calls.
struct FakeChannel {
    std::array<float, SpectrumView::kFftValues> magnitudes{};
    bool active = true;
    int calls = 0;

    SpectrumView::Fetch fetch()
    {
        return [this](float* out) {
            ++calls;
            if (!active)
                return false;
            std::copy(magnitudes.begin(), magnitudes.end(), out);
            return true;
        };
    }
};

struct SpectrumViewTest : ::testing::Test {
    SpectrumViewTest()
    {
        view.resize(250, 16);
        view.setPalette(QPalette(QColor(0xD4, 0xD0, 0xC8)));
    }
    FakeChannel channel;
    SpectrumView view{channel.fetch()};
};

}  // namespace

TEST_F(SpectrumViewTest, AToneDrawsItsBarAndPeakLinesOnTheFaceColour)
{
    EXPECT_EQ(blackPixels(picture(view)), 0) << "nothing before the first tick";

    // Magnitude 41 feeds bin 40, the first of bar 5 (x 41..47): a level cut to 16 px, a
    // bar of 16 / 8 = 2 and its peak line 2 px above.
    channel.magnitudes[41] = 1.0f;
    view.tick();
    const QImage image = picture(view);
    EXPECT_EQ(view.bars()[5].height, 2);
    for (int x = 41; x <= 47; ++x) {
        EXPECT_EQ(image.pixel(x, 14), kBlack) << x;   // the one visible stripe
        EXPECT_NE(image.pixel(x, 13), kBlack) << x;   // the gap
        EXPECT_EQ(image.pixel(x, 12), kBlack) << x;   // the peak line
    }
    EXPECT_NE(image.pixel(48, 14), kBlack) << "the gap between bars";
    EXPECT_NE(image.pixel(0, 14), kBlack) << "the left margin";
    EXPECT_EQ(image.pixel(44, 5), QColor(0xD4, 0xD0, 0xC8).rgb()) << "the background";
    // The other bars are empty: only their peak lines, on the row 2 px above the bottom.
    EXPECT_EQ(image.pixel(1, 14), kBlack);
    EXPECT_NE(image.pixel(1, 12), kBlack);
    // One row for each bar (31 of 7 px, the 32nd cut to 1 px at x 249) and bar 5's peak.
    EXPECT_EQ(blackPixels(image), 31 * 7 + 1 + 7);
}

TEST_F(SpectrumViewTest, ClearEmptiesThePictureAndTheLevels)
{
    channel.magnitudes.fill(1.0f);
    view.tick();
    EXPECT_GT(blackPixels(picture(view)), 100);
    view.clear();
    EXPECT_FALSE(view.hasPicture());
    EXPECT_EQ(blackPixels(picture(view)), 0);
    EXPECT_EQ(view.levels().level(100), 0.0f);
    EXPECT_EQ(view.levels().peak(96), 0.0f);
}

TEST_F(SpectrumViewTest, AFailedFetchLeavesTheLastPicture)
{
    channel.magnitudes.fill(1.0f);
    view.tick();
    const QImage before = picture(view);
    const float level = view.levels().level(100);

    channel.active = false;
    for (int i = 0; i < 5; ++i)
        view.tick();
    EXPECT_EQ(channel.calls, 6);
    EXPECT_EQ(picture(view), before);
    EXPECT_EQ(view.levels().level(100), level) << "no decay while nothing is heard";
    EXPECT_EQ(view.levels().peak(96), float(view.height())) << "nor do peaks fall";

    SpectrumView noSource{SpectrumView::Fetch{}};
    noSource.tick();
    EXPECT_FALSE(noSource.hasPicture());
}

TEST_F(SpectrumViewTest, FollowsTheSurfaceSize)
{
    view.resize(120, 30);
    channel.magnitudes.fill(1.0f);
    view.tick();
    EXPECT_EQ(view.bars()[1].width, 3);  // (120 - 30) / 30
    EXPECT_EQ(view.bars()[1].x, 5);
    EXPECT_EQ(view.levels().level(200), 30.0f);
}

TEST(SpectrumView, IsAnAnimationNamedForAssistiveTechnologies)
{
    SpectrumView view{SpectrumView::Fetch{}};
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Animation);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("頻譜"));
}

TEST(SpectrumView, ReadsThePlayingChannelOfTheLibrary)
{
    // 64 x 44100 / 2048 Hz sits on transform bin 64, which feeds level 63, the last bin of
    // bar 7; its neighbours leak into levels 62 and 64.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(sonelle::testing::makeAudio(path, "aevalsrc=0.5*sin(2*PI*1378.125*t)|0.5*sin(2*PI*1378.125*t):s=44100:d=2", {}));
    audio::Library library({.output = "null", .manualClock = true, .useEnvironment = false});
    const audio::Handle source = library.streamCreateFile(path.toStdString());
    ASSERT_NE(source, 0u);
    const audio::Handle stream = library.tempoCreate(source, audio::kFxFreeSource);
    ASSERT_NE(stream, 0u);

    audio::Handle playing = 0;
    SpectrumView view(SpectrumView::fromChannel(library, [&playing] { return playing; }));
    view.resize(250, 16);
    view.tick();
    EXPECT_FALSE(view.hasPicture()) << "no channel";

    playing = stream;
    view.tick();
    EXPECT_FALSE(view.hasPicture()) << "not started";

    ASSERT_TRUE(library.channelPlay(stream));
    std::array<float, 1024 * 2> period;
    for (int i = 0; i < 22; ++i)  // half a second
        library.renderOutput(period.data(), 1024);
    view.tick();
    ASSERT_TRUE(view.hasPicture());
    EXPECT_EQ(view.levels().level(63), 16.0f);
    EXPECT_GE(view.bars()[7].height, 2);
    EXPECT_EQ(view.bars()[2].height, 0);
    EXPECT_EQ(view.bars()[20].height, 0);

    library.channelStop(stream);
    view.tick();
    EXPECT_EQ(view.levels().level(63), 16.0f) << "a stopped channel leaves the picture alone";
}
