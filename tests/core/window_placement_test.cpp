/*
 * Checks how a stored window placement is turned into what is shown on screen, and what is written
 * back on closing. Stored values are in twips, 15 to a pixel, while fitting to the available area
 * works in pixels, so the conversions between them are tested to the ends of the int range. The
 * last test sends a placement through the settings store and its file.
 */
#include "core/embedded_defaults.h"
#include "core/ini_file.h"
#include "core/settings_store.h"
#include "core/window_placement.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <climits>

using namespace sonelle;
using sonelle::testing::TempHome;

TEST(WindowPlacement, OffScreenEdgesAreCentred)
{
    const QSize screen(1280 * 15, 1024 * 15);
    const QSize window(10000, 6000);
    const struct {
        // Left and top are judged apart: 690, -1 keeps 690 and centres only the top, at 4680. A
        // top is kept up to the screen height less 1000 twips, 14360; 14361 is centred.
        int left, top;
        QPoint expected;
    } cases[] = {
        {690, 3330, {690, 3330}},
        {690, -1, {690, (15360 - 6000) / 2}},
        {-15, 3330, {(19200 - 10000) / 2, 3330}},
        {690, 15360 - 1000, {690, 14360}},          // the last allowed top
        {690, 15360 - 999, {690, (15360 - 6000) / 2}},
        {19200, 0, {(19200 - 10000) / 2, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(restoredPosition(c.left, c.top, screen, window), c.expected) << c.left << "," << c.top;
}

TEST(WindowPlacement, TwipsConvertWithoutOverflowAtTheEndsOfTheRange)
{
    // 10000 / 15 is 666.67 and gives 667, which converts back to 10005, so a round trip need not
    // return the same twips.
    EXPECT_EQ(pixelsFromTwips(10000), 667);
    EXPECT_EQ(pixelsFromTwips(INT_MAX), 143165576);
    EXPECT_EQ(pixelsFromTwips(INT_MIN), -143165576);
    EXPECT_EQ(twipsFromPixels(667), 10005);
    EXPECT_EQ(twipsFromPixels(32767), 491505);
    // 214748364 * 15 is 3221225460, beyond int; the result must stop at the limit, not wrap to a
    // negative number.
    EXPECT_EQ(twipsFromPixels(INT_MAX / 10), INT_MAX);  // saturates
    EXPECT_EQ(twipsFromPixels(INT_MIN / 10), INT_MIN);
}

TEST(WindowPlacement, TheWindowIsFittedToTheAvailableArea)
{
    // A 1280 x 1024 screen with a 24-pixel panel along its top; the window's smallest
    // size is 600 x 407.
    const QRect area(0, 24, 1280, 1000);
    const QSize minimum(600, 407);
    const struct {
        QPoint position;
        QSize size;
        // The size is settled before the position: with 900, 800 the x becomes 1280 - 667 = 613,
        // and the y 1024 - 407 = 617 uses the height already raised to the minimum.
        QRect expected;
    } cases[] = {
        {{46, 222}, {667, 400}, {46, 222, 667, 407}},                 // fits: only the minimum applies
        {{46, 222}, {143165576, 143165576}, {0, 24, 1280, 1000}},     // 2147483647 twips a side
        {{900, 800}, {667, 400}, {613, 617, 667, 407}},               // moved back inside
        {{-300, 0}, {667, 500}, {0, 24, 667, 500}},                   // left of and above the area
        {{INT_MAX, INT_MAX}, {INT_MAX, INT_MAX}, {0, 24, 1280, 1000}},
        {{INT_MIN, INT_MIN}, {700, 500}, {0, 24, 700, 500}},
        {{10, 30}, {-5, 0}, {10, 30, 600, 407}},                      // no size: the smallest
    };
    for (const auto& c : cases)
        EXPECT_EQ(fittedPlacement(c.position, c.size, area, minimum), c.expected)
            << c.position.x() << "," << c.position.y() << " " << c.size.width() << "x" << c.size.height();

    // A screen smaller than the smallest window: the smallest size, at the area's corner.
    EXPECT_EQ(fittedPlacement({50, 50}, {2000, 2000}, QRect(0, 0, 500, 300), minimum), QRect(0, 0, 600, 407));
    // Nothing known of the screen: the size bounded below only, the position kept.
    EXPECT_EQ(fittedPlacement({5, 6}, {100, 900}, QRect(), minimum), QRect(5, 6, 600, 900));
}

TEST(WindowPlacement, CommandLineRequestsOverrideTheStoredState)
{
    EXPECT_EQ(restoredState(ShowRequest::Maximized, kStateNormal), kStateMaximized);
    EXPECT_EQ(restoredState(ShowRequest::Minimized, kStateMaximized), kStateMinimized);
    EXPECT_EQ(restoredState(ShowRequest::Normal, kStateMaximized), kStateMaximized);
    EXPECT_EQ(restoredState(ShowRequest::Normal, kStateNormal), kStateNormal);
}

TEST(WindowPlacement, MaximisedCloseKeepsTheLastNormalPlacement)
{
    TempHome home;
    const QString file = home.file("Setting.ini");
    // Seeds the file with the embedded defaults, the source of the 690, 3330, 10000 and 6000
    // expected below.
    ASSERT_TRUE(WriteResourceFile(QLatin1String(kSettingsResource), file));
    SettingsStore store(file);

    // Only the state may be stored here. Storing these full-screen bounds too would lose the size
    // to return to.
    savePlacement(store, kStateMaximized, QPoint(0, 0), QSize(19200, 15360));
    StoredPlacement stored = readPlacement(store);
    EXPECT_EQ(stored.state, kStateMaximized);
    EXPECT_EQ(stored.left, 690);
    EXPECT_EQ(stored.top, 3330);
    EXPECT_EQ(stored.width, 10000);
    EXPECT_EQ(stored.height, 6000);

    savePlacement(store, kStateNormal, QPoint(1500, 3000), QSize(9000, 7500));
    // Must come before the second store opens the file, so that the values checked below are read
    // from disk.
    ASSERT_TRUE(store.flush());
    stored = readPlacement(SettingsStore(file));
    EXPECT_EQ(stored.state, kStateNormal);
    EXPECT_EQ(stored.left, 1500);
    EXPECT_EQ(stored.top, 3000);
    EXPECT_EQ(stored.width, 9000);
    EXPECT_EQ(stored.height, 7500);
}
