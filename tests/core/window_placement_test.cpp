#include "core/embedded_defaults.h"
#include "core/ini_file.h"
#include "core/settings_store.h"
#include "core/window_placement.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

using namespace sonelle;
using sonelle::testing::TempHome;

TEST(WindowPlacement, OffScreenEdgesAreCentred)
{
    const QSize screen(1280 * 15, 1024 * 15);
    const QSize window(10000, 6000);
    const struct {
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
    ASSERT_TRUE(WriteResourceFile(QLatin1String(kSettingsResource), file));
    SettingsStore store(file);

    savePlacement(store, kStateMaximized, QPoint(0, 0), QSize(19200, 15360));
    StoredPlacement stored = readPlacement(store);
    EXPECT_EQ(stored.state, kStateMaximized);
    EXPECT_EQ(stored.left, 690);
    EXPECT_EQ(stored.top, 3330);
    EXPECT_EQ(stored.width, 10000);
    EXPECT_EQ(stored.height, 6000);

    savePlacement(store, kStateNormal, QPoint(1500, 3000), QSize(9000, 7500));
    ASSERT_TRUE(store.flush());
    stored = readPlacement(SettingsStore(file));
    EXPECT_EQ(stored.state, kStateNormal);
    EXPECT_EQ(stored.left, 1500);
    EXPECT_EQ(stored.top, 3000);
    EXPECT_EQ(stored.width, 9000);
    EXPECT_EQ(stored.height, 7500);
}
