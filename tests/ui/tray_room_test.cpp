/*
 * Drives a real TrayRoom over a real player with silent output and checks what its menu offers,
 * what each choice does, and how the tip and the icon follow. Choices reach the room in two ways:
 * directly by id through runChoice, or through a click on the icon that opens the menu and has an
 * answer picked in it. The results land either in the player or in the fixture's counters, which
 * the room's hooks fill.
 */
#include "core/app_title.h"
#include "menu_input.h"
#include "ui/controls/cls_popup_menu.h"
#include "ui/main/tray_room.h"
#include "ui_player.h"
#include "widget_input.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSystemTrayIcon>
#include <QWidget>

#include <vector>

using namespace sonelle;
using sonelle::testing::answerMenu;
using sonelle::testing::menuTexts;
using sonelle::testing::UiPlayer;

namespace {

// The hooks only record, so a test can tell which one ran and how often without closing a window
// or quitting.
struct TrayFixture : ::testing::Test {
    TrayFixture() : room(&window, *rig.player)
    {
        room.runCommand = [this](int command) { commands.push_back(command); };
        room.switchTray = [this] { ++switches; };
        room.quit = [this] { ++quits; };
    }

    // A click on the icon: reported by the icon from inside its own mouse handling, run
    // by the room from the event loop afterwards.
    void click(QSystemTrayIcon::ActivationReason reason)
    {
        emit room.notifyIcon().trayIcon()->activated(reason);
        // Without this the room's deferred work would still be queued when the test checks its
        // counters.
        QCoreApplication::sendPostedEvents();
    }

    QMenu* volumeMenu(const clsPopupMenu& menu) { return menu.menu()->actions().at(0)->menu(); }
    // The text of the volume item with the radio mark; empty when none has it.
    QString markedVolume()
    {
        clsPopupMenu menu;
        room.buildMenu(menu);
        QString marked;
        const QList<QAction*> items = volumeMenu(menu)->actions();
        // Marks are joined, so two checked items would give a text like "30 %40 %" and fail the
        // comparison. The range stops before the mute item, which carries a check mark of its own.
        for (int i = 0; i <= 10; ++i) {
            if (items[i]->isChecked())
                marked += items[i]->text();
        }
        return marked;
    }

    // Declared before the room, as the window is, because the room's constructor takes both;
    // destruction runs in reverse, so the room goes first.
    UiPlayer rig;
    QWidget window;
    TrayRoom room;
    std::vector<int> commands;
    int switches = 0;
    int quits = 0;
};

TEST_F(TrayFixture, MenuHoldsTheVolumeSubmenuThenTheCommands)
{
    clsPopupMenu menu;
    room.buildMenu(menu);
    EXPECT_EQ(menuTexts(menu.menu()),
              QStringList({"設定音量", "停止", "暫停", "播放", "上一首", "下一首", "隨機", "-", "顯示視窗", "結束"}));
    ASSERT_NE(volumeMenu(menu), nullptr);
    EXPECT_EQ(menuTexts(volumeMenu(menu)), QStringList({"0 %", "10 %", "20 %", "30 %", "40 %", "50 %", "60 %", "70 %",
                                                        "80 %", "90 %", "100 %", "-", "靜音"}));
    // Ids: 1..11 the volume items, 12 mute, 13..20 the rest in order.
    std::vector<int> ids;
    // Separators count as 0 here, which is why the expected list has a 0 before 12 and before 19.
    for (const QAction* action : volumeMenu(menu)->actions())
        ids.push_back(action->data().toInt());
    for (const QAction* action : menu.menu()->actions()) {
        if (!action->menu())
            ids.push_back(action->data().toInt());
    }
    EXPECT_EQ(ids, std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 12, 13, 14, 15, 16, 17, 18, 0, 19, 20}));
}

TEST_F(TrayFixture, RadioMarkSitsOnTheVolumeStep)
{
    // The mark rounds up to the next ten: 11 gives "20 %" and 91 gives "100 %", while exact tens
    // stay put. So "0 %" is marked for silence alone, and 1 already shows "10 %".
    const struct { int volume; const char* marked; } cases[] = {
        {35, "40 %"}, {0, "0 %"}, {1, "10 %"}, {10, "10 %"}, {11, "20 %"}, {91, "100 %"}, {100, "100 %"}};
    for (const auto& c : cases) {
        rig.player->SetVolume(c.volume);
        EXPECT_EQ(markedVolume(), QString::fromUtf8(c.marked)) << c.volume;
    }
}

TEST_F(TrayFixture, ChoosingAVolumeSetsItAndMovesTheMark)
{
    rig.player->SetVolume(35);
    ASSERT_EQ(markedVolume(), QStringLiteral("40 %"));
    // Volume ids start at 1, so an id stands for (id - 1) * 10: 1 sets 0 and 8 sets 70.
    room.runChoice(1);
    EXPECT_EQ(rig.player->SavedVolume(), 0);
    EXPECT_EQ(markedVolume(), QStringLiteral("0 %"));
    room.runChoice(8);
    EXPECT_EQ(rig.player->SavedVolume(), 70);
    EXPECT_EQ(markedVolume(), QStringLiteral("70 %"));
    // Reads the file through a second store, which shows the value was written and not just held
    // in memory.
    EXPECT_EQ(rig.storedOnDisk("SavedVolume"), 70);
}

TEST_F(TrayFixture, MuteItemFollowsTheMuteState)
{
    const auto muteItem = [this] {
        clsPopupMenu menu;
        room.buildMenu(menu);
        // Position 12 follows eleven volume items and a separator.
        const QAction* item = volumeMenu(menu)->actions().at(12);
        return std::make_pair(item->text(), item->isChecked());
    };
    EXPECT_EQ(muteItem(), std::make_pair(QStringLiteral("靜音"), false));
    room.runChoice(TrayRoom::kMuteItem);
    EXPECT_TRUE(rig.player->Muted());
    EXPECT_EQ(muteItem(), std::make_pair(QStringLiteral("解除靜音"), true));
    room.runChoice(TrayRoom::kMuteItem);
    EXPECT_FALSE(rig.player->Muted());
    EXPECT_EQ(muteItem(), std::make_pair(QStringLiteral("靜音"), false));
}

TEST_F(TrayFixture, EachItemRunsItsCommand)
{
    // Ids follow the menu order but commands do not: 13 runs 5 and 15 runs 3, so no single offset
    // maps one to the other.
    const struct { int id; int command; } transport[] = {{13, 5}, {14, 4}, {15, 3}, {16, 6}, {17, 7}, {18, 8}};
    for (const auto& t : transport) {
        commands.clear();
        room.runChoice(t.id);
        EXPECT_EQ(commands, std::vector<int>({t.command})) << t.id;
    }
    commands.clear();
    room.runChoice(TrayRoom::kShowWindowItem);
    EXPECT_EQ(switches, 1);
    room.runChoice(TrayRoom::kQuitItem);
    EXPECT_EQ(quits, 1);
    const int volume = rig.player->SavedVolume();
    // 0 is what separators carry, and 21 is one past the last item.
    for (int id : {0, 21, -1, 100})
        room.runChoice(id);
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(switches, 1);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(rig.player->SavedVolume(), volume);

    // Empty hooks are allowed.
    TrayRoom bare(&window, *rig.player);
    for (int id = 13; id <= 20; ++id)
        bare.runChoice(id);
}

TEST_F(TrayFixture, TipStartsWithTheTitleAndFollowsThePlayer)
{
    EXPECT_EQ(room.tip(), QString::fromUtf8(kAppTitle));
    const QString playing = QString::fromUtf8(kAppTitle) + QStringLiteral("\r\n歌名");
    // Emitting the player's signal directly needs no loaded track. No events are processed before
    // the checks, so the tip must change within the emit.
    emit rig.player->trayTipChanged(playing);
    EXPECT_EQ(room.tip(), playing);
    EXPECT_EQ(room.notifyIcon().trayIcon()->toolTip(), playing);
}

TEST_F(TrayFixture, ClicksOnTheIcon)
{
    click(QSystemTrayIcon::Trigger);
    EXPECT_EQ(switches, 1);

    // The right button tracks the menu; a choice in it runs.
    bool sawVolumeMenu = false;
    // The answer is arranged before the click, since the menu opens and closes inside it.
    answerMenu(QStringLiteral("下一首"), [&](QMenu* menu) { sawVolumeMenu = menu->actions().at(0)->menu() != nullptr; });
    click(QSystemTrayIcon::Context);
    EXPECT_TRUE(sawVolumeMenu);
    EXPECT_EQ(commands, std::vector<int>({7}));

    answerMenu(QStringLiteral("結束"));
    click(QSystemTrayIcon::Context);
    EXPECT_EQ(quits, 1);

    answerMenu({});
    click(QSystemTrayIcon::Context);
    // The counters carry over from the earlier clicks, so unchanged totals mean the dismissed menu
    // ran nothing.
    EXPECT_EQ(commands.size(), 1u);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(switches, 1);
}

TEST_F(TrayFixture, ShowAndHideWithOrWithoutATrayHost)
{
    // The offscreen platform has no notification area: showing must still be harmless.
    EXPECT_FALSE(room.shown());
    room.show();
    // A repeated show must not need a second hide.
    room.show();
    room.hide();
    EXPECT_FALSE(room.shown());
    if (TrayRoom::available()) {
        room.show();
        EXPECT_TRUE(room.shown());
        room.hide();
    }
    // A window without an icon gets ours, so the tray never shows an empty place.
    EXPECT_FALSE(window.windowIcon().isNull());
}

}  // namespace
