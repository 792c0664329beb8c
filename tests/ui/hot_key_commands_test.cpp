// The commands of the global hotkeys, run by name on a real player core and playlist
// collection: the volume steps, mute, the play modes in memory only, and the playlist
// commands that act only in playlist mode on a playlist with rows.

#include "playlist/playlist_collection.h"
#include "ui/main/command_dispatcher.h"
#include "ui/main/hot_key_commands.h"
#include "ui_player.h"
#include "widget_input.h"

#include <gtest/gtest.h>

#include <vector>

using namespace sonelle;
using sonelle::testing::UiPlayer;

namespace {

class HotKeyCommandsTest : public ::testing::Test {
protected:
    HotKeyCommandsTest() : commands(*ui.player), hotKeys(commands, *ui.player, playlists)
    {
        commands.openMenuChoice = [this](int item) { calls.push_back("open " + QString::number(item)); };
        commands.showEqualizer = [this] { calls.push_back("equalizer"); };
        commands.exit = [this] { calls.push_back("exit"); };
        hotKeys.showFolderMode = [this] { calls.push_back("folder mode"); };
        hotKeys.openSearch = [this] { calls.push_back("search"); };
        hotKeys.findNext = [this] { calls.push_back("find next"); };
    }

    void addRows(int count)
    {
        for (int n = 0; n < count; ++n)
            playlists.Active()->AddFile(QStringLiteral("/music/%1.wav").arg(n), QStringLiteral("t%1").arg(n), {}, {},
                                        {}, {}, 10, 0, 0, 0, 0, 0, 0);
    }

    UiPlayer ui;
    PlaylistCollection playlists;
    CommandDispatcher commands;
    HotKeyCommands hotKeys;
    QStringList calls;
};

TEST_F(HotKeyCommandsTest, VolumeStepsOfFiveStayWithinTheRange)
{
    const struct {
        int saved;
        const char* name;
        int volume;
    } cases[] = {{98, "6", 100}, {100, "6", 100}, {50, "6", 55}, {3, "7", 0}, {0, "7", 0}, {50, "7", 45}};
    for (const auto& c : cases) {
        ui.player->SetVolume(c.saved);
        hotKeys.HotKey(c.name);
        EXPECT_EQ(ui.player->SavedVolume(), c.volume) << c.saved << " " << c.name;
        EXPECT_EQ(ui.storedOnDisk("SavedVolume"), c.volume) << c.saved << " " << c.name;
    }
}

TEST_F(HotKeyCommandsTest, MuteTogglesAndTheVolumeStepsKeepIt)
{
    ui.player->SetVolume(40);
    hotKeys.HotKey("8");
    EXPECT_TRUE(ui.player->Muted());
    hotKeys.HotKey("6");
    EXPECT_TRUE(ui.player->Muted());
    EXPECT_EQ(ui.player->SavedVolume(), 45);
    hotKeys.HotKey("8");
    EXPECT_FALSE(ui.player->Muted());
}

TEST_F(HotKeyCommandsTest, PlayModesChangeOnlyWhatIsInMemory)
{
    ui.player->setLoopIndex(1);
    ASSERT_EQ(ui.storedOnDisk("LoopIndex"), 1);
    for (const auto& [name, mode] : {std::pair{"11", 2}, std::pair{"12", 4}, std::pair{"13", 5}}) {
        hotKeys.HotKey(name);
        EXPECT_EQ(ui.player->LoopIndex(), mode) << name;
        EXPECT_EQ(ui.storedOnDisk("LoopIndex"), 1) << name;
    }
}

TEST_F(HotKeyCommandsTest, CommandsOfOtherRoomsGoThroughTheirHooks)
{
    addRows(2);
    for (const char* name : {"9", "10", "14", "15", "16", "17"})
        hotKeys.HotKey(name);
    EXPECT_EQ(calls, QStringList({"exit", "equalizer", "folder mode", "open 1", "open 2", "open 3"}));
    // Unknown names do nothing at all.
    calls.clear();
    ui.player->SetVolume(30);
    for (const char* name : {"0", "23", "-6", "abc", "", "1e1"})
        hotKeys.HotKey(name);
    EXPECT_TRUE(calls.isEmpty()) << calls.join(", ").toStdString();
    EXPECT_EQ(ui.player->SavedVolume(), 30);
    EXPECT_EQ(playlists.Active()->ListCount(), 2);
}

TEST_F(HotKeyCommandsTest, PlaylistCommandsOnlyInPlaylistModeOnRows)
{
    // Clearing works in either mode.
    addRows(3);
    ui.player->setModeTab(engine::ModeTab::Folder);
    hotKeys.HotKey("18");
    EXPECT_EQ(playlists.Active()->ListCount(), 0);

    const struct {
        engine::ModeTab mode;
        int rows;
        bool acts;
    } cases[] = {
        {engine::ModeTab::Playlist, 3, true},
        {engine::ModeTab::Folder, 3, false},
        {engine::ModeTab::Playlist, 0, false},
        {engine::ModeTab::Folder, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.mode) << " with " << c.rows << " rows");
        playlists.Active()->ClearFile();
        addRows(c.rows);
        ui.player->setModeTab(c.mode);
        calls.clear();
        if (c.rows > 0)
            playlists.Active()->setSelected(1, true);

        hotKeys.HotKey("19");
        hotKeys.HotKey("20");
        EXPECT_EQ(calls, c.acts ? QStringList({"search", "find next"}) : QStringList());
        hotKeys.HotKey("21");
        EXPECT_EQ(playlists.Active()->SelCount(), c.acts ? 3 : (c.rows > 0 ? 1 : 0));
        hotKeys.HotKey("22");
        EXPECT_EQ(playlists.Active()->SelCount(), c.acts ? 0 : (c.rows > 0 ? 1 : 0));
    }
}

}  // namespace
