// Folder mode across a restart of the main window: the chosen folder (PIDL), the mode
// (FolderMode) and the row that played last (LastSong) come back as they were left, on
// one settings store and a real player core (silent output).

#include "audio/library.h"
#include "core/app_folders.h"
#include "core/settings_store.h"
#include "core/startup.h"
#include "engine/player.h"
#include "playlist/playlist_collection.h"
#include "support/audio_fixtures.h"
#include "support/temp_home.h"
#include "ui/controls/cls_list_view.h"
#include "ui/folder/cls_tree_view.h"
#include "ui/folder/folder_list.h"
#include "ui/folder/folder_room.h"
#include "ui/main/frm_main.h"

#include <QDir>
#include <QFile>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace sonelle;
using sonelle::testing::TempHome;

namespace {

// Upper bound for each wait, in milliseconds. qWaitFor returns as soon as its condition holds, so
// the full time is spent only when a test fails.
constexpr int kWaitMs = 20000;
const QString kSetting = QStringLiteral("Setting");

// Each open() and close() pair is one run of the program. The store, the library and the timeline
// live through all runs of a test, while the player, the playlists and the window are built anew,
// so what a run remembers has to come through the settings.
class FolderModeWindowTest : public ::testing::Test {
protected:
    FolderModeWindowTest() : folders(appFoldersAt(home.path(), home.path())), music(home.path() + "music/")
    {
        prepareFolders(folders);
        store = std::make_unique<SettingsStore>(folders.SettingsFile);
        audio::LibraryOptions options;
        options.output = "null";
        options.manualClock = true;
        options.useEnvironment = false;
        library = std::make_unique<audio::Library>(options);
    }
    // A failed ASSERT leaves the test body early with the window still open; closing here quits it
    // before the members go.
    ~FolderModeWindowTest() override { close(); }

    // One run of the player's window on the store, as start-up builds it.
    void open()
    {
        session = prepareSession(folders, *store);
        // Set before the window is built from the session; the tests' songs are .wav files and
        // have to match.
        session.SupportedPatterns = QStringLiteral("*.wav;*.mp3");
        player = std::make_unique<engine::Player>(*library, engine::playerSettingsFrom(*store), &timeline);
        playlists = std::make_unique<PlaylistCollection>();
        window = std::make_unique<frmMain>(session, *store, ShowRequest::Normal, *player, *playlists);
        window->Form_Load();
        window->show();
    }
    // The exit command, then the window and the player go.
    void close()
    {
        // The check lets close() be called twice, as happens when a test closes the window itself
        // and the destructor follows.
        if (window)
            window->quit();
        // The window was given references to the player and the playlists, so it goes first.
        window.reset();
        player.reset();
        playlists.reset();
    }
    FolderRoom& room() { return *window->folderRoom(); }
    bool listedRows(int rows)
    {
        // Being idle is not enough, since that can also be seen before a listing has started; the
        // row count shows that it has arrived.
        return QTest::qWaitFor(
            [&] { return !room().listing() && room().FolderSongs().ListCount() == rows && !room().tree().busy(); },
            kWaitMs);
    }
    void tones(int count)
    {
        QDir().mkpath(music);
        // Kept outside the music folder, so the source tone does not add a row.
        const QString tone = home.path() + "tone.wav";
        ASSERT_TRUE(sonelle::testing::makeAudio(tone, "sine=frequency=440:duration=3", {"-ac", "2", "-ar", "44100"}));
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(QFile::copy(tone, music + QStringLiteral("%1.wav").arg(i)));
    }
    QString stored(const char* key)
    {
        // Flushes, then reads through a second store on the same file, so the checks see what
        // reached the disk.
        store->flush();
        return SettingsStore(folders.SettingsFile).value(kSetting, QLatin1String(key));
    }

    // Order matters: the constructor derives folders and music from home, and the library is
    // declared before the player so that it is destroyed after it.
    TempHome home;
    AppFolders folders;
    QString music;
    std::unique_ptr<SettingsStore> store;
    Session session;
    engine::ManualTimeline timeline;
    std::unique_ptr<audio::Library> library;
    std::unique_ptr<engine::Player> player;
    std::unique_ptr<PlaylistCollection> playlists;
    std::unique_ptr<frmMain> window;
};

TEST_F(FolderModeWindowTest, TheFolderTheModeAndTheLastRowSurviveARestart)
{
    tones(7);
    // Stored without its last separator; the tree's path and the value saved on exit are both
    // expected to have it.
    store->setValue(kSetting, QStringLiteral("PIDL"), music.chopped(1));
    store->setValue(kSetting, QStringLiteral("FolderMode"), 2);
    // Rows count from 0, so 5 is the sixth of the seven songs, 5.wav.
    store->setValue(kSetting, QStringLiteral("LastSong"), 5);
    open();
    ASSERT_TRUE(listedRows(7));
    EXPECT_EQ(player->modeTab(), engine::ModeTab::Folder);
    EXPECT_TRUE(window->findChild<QWidget*>(QStringLiteral("picFolderMode"))->isVisible());
    EXPECT_EQ(room().tree().Path(), music);
    EXPECT_EQ(room().FolderSongs().playing(), 5);
    // Restoring marks the row but starts no playback.
    EXPECT_EQ(player->statusText(), QStringLiteral("已停止 ..."));

    // The user plays row 2 with a double click, then quits.
    clsListView& list = room().list().list();
    // Rows scrolled off the top are subtracted: with row 0 on top the click lands 11 pixels below
    // two full rows, with row 1 on top below one.
    const QPoint row2(60, (2 - list.TopItem()) * list.rowHeight() + 11);
    QTest::mouseClick(list.hwnd()->viewport(), Qt::LeftButton, {}, row2);
    QTest::mouseDClick(list.hwnd()->viewport(), Qt::LeftButton, {}, row2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return room().FolderSongs().playing() == 2 && player->state().Channel; },
                                kWaitMs));
    // Read before close(), so the row must be stored when it starts playing, not on exit.
    EXPECT_EQ(stored("LastSong"), QStringLiteral("2"));
    close();
    EXPECT_EQ(stored("PIDL"), music);
    EXPECT_EQ(stored("FolderMode"), QStringLiteral("2"));

    open();
    ASSERT_TRUE(listedRows(7));
    EXPECT_EQ(player->modeTab(), engine::ModeTab::Folder);
    EXPECT_EQ(room().FolderSongs().playing(), 2);
    EXPECT_TRUE(room().list().list().Selected(2));

    // Fewer rows than the one that played: none is marked.
    close();
    // Leaves 0.wav and 1.wav, so the remembered row 2 lies just past the last row.
    for (int i = 2; i < 7; ++i)
        ASSERT_TRUE(QFile::remove(music + QStringLiteral("%1.wav").arg(i)));
    open();
    ASSERT_TRUE(listedRows(2));
    EXPECT_EQ(room().FolderSongs().playing(), -1);
}

TEST_F(FolderModeWindowTest, AStoredFolderThatIsGoneIsKeptForTheNextRun)
{
    const QString gone = home.path() + "usb/music/";
    store->setValue(kSetting, QStringLiteral("PIDL"), gone);
    store->setValue(kSetting, QStringLiteral("FolderMode"), 2);
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !room().tree().busy(); }, kWaitMs));
    // Nothing is expected to appear, so there is no condition to wait for; running events a little
    // longer gives a late selection or listing the chance to show up.
    QTest::qWait(50);
    EXPECT_TRUE(room().tree().Path().isEmpty());
    EXPECT_EQ(room().FolderSongs().ListCount(), 0);
    close();
    // The tree's path is empty at exit, yet it must not overwrite the stored folder.
    EXPECT_EQ(stored("PIDL"), gone);
    EXPECT_EQ(stored("LastSong"), QStringLiteral("0"));
}

}  // namespace
