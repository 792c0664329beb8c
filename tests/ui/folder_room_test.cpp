// Folder mode as the user meets it: the folder tree and the file list in a shown window
// over folders the tests make, on a real player core (silent output). The tree and the
// listings read the disk on workers, so the tests wait for what they expect to show.

#include "engine/player.h"
#include "menu_input.h"
#include "support/audio_fixtures.h"
#include "support/temp_home.h"
#include "ui/folder/cls_tree_view.h"
#include "ui/folder/folder_list.h"
#include "ui/folder/folder_room.h"
#include "ui_player.h"
#include "widget_input.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace sonelle;
using sonelle::testing::TempHome;

namespace {

constexpr int kWaitMs = 20000;  // only stops a hung test
const QString kPatterns = QStringLiteral("*.mp3;*.ogg;*.wav");

void touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// A home of its own for the tree's desktop and documents folders.
struct UserFolders {
    explicit UserFolders(const QString& home) : oldHome(qgetenv("HOME")), oldConfig(qgetenv("XDG_CONFIG_HOME"))
    {
        QDir().mkpath(home + "Desktop");
        QDir().mkpath(home + "Documents");
        QDir().mkpath(home + ".config");
        qputenv("HOME", QFile::encodeName(home.chopped(1)));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + ".config"));
    }
    ~UserFolders()
    {
        qputenv("HOME", oldHome);
        if (oldConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
    }
    QByteArray oldHome, oldConfig;
};

class FolderRoomTest : public ::testing::Test {
protected:
    FolderRoomTest() : root(temp.path()), user(root + "home/"), shown(QSize(660, 400))
    {
        treeHost = new QWidget(&shown.window);
        treeHost->setGeometry(0, 0, 250, 400);
        listHost = new QWidget(&shown.window);
        listHost->setGeometry(254, 0, 400, 400);
        treeHost->show();
        listHost->show();
    }
    ~FolderRoomTest() override { room.reset(); }

    void makeRoom(const QString& pidl = {}, int lastSong = 0)
    {
        room = std::make_unique<FolderRoom>(treeHost, listHost, *core.player, kPatterns);
        room->restore(pidl, lastSong);
    }
    clsTreeView& tree() { return room->tree(); }
    PlaylistModel& songs() { return room->FolderSongs(); }
    clsListView& list() { return room->list().list(); }

    // Waits until the tree and the list have nothing more on their way.
    bool settle()
    {
        const auto idle = [this] { return !tree().busy() && !room->listing(); };
        for (int round = 0; round < 3; ++round) {
            if (!QTest::qWaitFor(idle, kWaitMs))
                return false;
            QTest::qWait(30);  // a selection's listing starts once the events have run
        }
        return idle();
    }
    // Selects a folder as a stored path would, and waits for its list.
    void choose(const QString& path)
    {
        tree().setPath(path);
        ASSERT_TRUE(settle());
    }
    QString cell(int row) { return list().hwnd()->model()->index(row, 1).data().toString(); }
    QStringList titles()
    {
        QStringList shown;
        for (int row = 0; row < list().ListCount(); ++row)
            shown << cell(row);
        return shown;
    }
    QTreeWidgetItem* node(const QString& path) { return tree().nodeOfPath(path); }
    QTreeWidgetItem* child(QTreeWidgetItem* parent, const QString& text)
    {
        for (int i = 0; parent && i < parent->childCount(); ++i) {
            if (parent->child(i)->text(0) == text)
                return parent->child(i);
        }
        return nullptr;
    }
    static bool expandable(QTreeWidgetItem* item)
    {
        return item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator || item->childCount() > 0;
    }
    // Songs that play: a short tone copied under each name.
    void tones(const QString& folder, const QStringList& names)
    {
        const QString tone = root + "tone.wav";
        if (!QFile::exists(tone)) {
            ASSERT_TRUE(
                sonelle::testing::makeAudio(tone, "sine=frequency=440:duration=3", {"-ac", "2", "-ar", "44100"}));
        }
        QDir().mkpath(folder);
        for (const QString& name : names)
            ASSERT_TRUE(QFile::copy(tone, folder + name));
    }
    void doubleClickRow(int row)
    {
        QTest::mouseDClick(list().hwnd()->viewport(), Qt::LeftButton, {},
                           QPoint(60, (row - list().TopItem()) * list().rowHeight() + 11));
    }

    TempHome temp;
    QString root;
    UserFolders user;
    sonelle::testing::ShownWindow shown;
    QWidget* treeHost;
    QWidget* listHost;
    sonelle::testing::UiPlayer core;
    std::unique_ptr<FolderRoom> room;
};

TEST_F(FolderRoomTest, TheRootHoldsDocumentsTheDrivesAndTheDesktopsFolders)
{
    QDir().mkpath(root + "home/Desktop/Beta");
    QDir().mkpath(root + "home/Desktop/Alpha");
    makeRoom();
    ASSERT_TRUE(settle());
    QTreeWidgetItem* top = tree().pvTVGetRoot();
    ASSERT_TRUE(top);
    EXPECT_EQ(top->text(0), QStringLiteral("桌面"));
    EXPECT_TRUE(top->isExpanded());
    EXPECT_EQ(tree().hwnd()->currentItem(), nullptr) << "an empty stored path selects nothing";
    ASSERT_GE(top->childCount(), 4);
    EXPECT_EQ(top->child(0)->text(0), QStringLiteral("我的文件夾"));
    EXPECT_EQ(clsTreeView::indexOf(top->child(0)), 0);
    EXPECT_EQ(tree().pathTable().path(0), root + "home/Documents/");
    EXPECT_EQ(clsTreeView::indexOf(top->child(1)), 1);
    EXPECT_EQ(tree().pathTable().path(1), QStringLiteral("/"));
    // The desktop's folders come last, in the file system's order, from index 256.
    QStringList desktop;
    for (int i = top->childCount() - 2; i < top->childCount(); ++i) {
        desktop << top->child(i)->text(0);
        EXPECT_GE(clsTreeView::indexOf(top->child(i)), 256);
    }
    desktop.sort();
    EXPECT_EQ(desktop, (QStringList{"Alpha", "Beta"}));
    // Nothing chosen yet: the root has no path and the list is empty.
    EXPECT_TRUE(tree().Path().isEmpty());
    EXPECT_EQ(list().ListCount(), 0);
}

TEST_F(FolderRoomTest, AStoredPathSelectsItsNodeWithOrWithoutTheSeparatorAndKeepsLetterCase)
{
    QDir().mkpath(root + "music/pop");
    touch(root + "music/pop/one.mp3");
    makeRoom(root + "music/pop");
    ASSERT_TRUE(settle());
    QTreeWidgetItem* pop = tree().hwnd()->currentItem();
    ASSERT_TRUE(pop);
    EXPECT_EQ(pop->text(0), QStringLiteral("pop"));
    EXPECT_EQ(tree().Path(), root + "music/pop/");
    EXPECT_EQ(titles(), QStringList{"one"});

    tree().hwnd()->setCurrentItem(tree().pvTVGetRoot());
    choose(root + "music/pop/");
    EXPECT_EQ(tree().hwnd()->currentItem(), pop);

    // Another letter case is another folder here: nothing is selected.
    const QString shouted = root + "MUSIC/pop";
    ASSERT_FALSE(QFileInfo::exists(shouted));
    choose(shouted);
    EXPECT_EQ(tree().hwnd()->currentItem(), nullptr);
    EXPECT_TRUE(tree().Path().isEmpty());
    EXPECT_TRUE(room->pathToStore().isEmpty());
}

TEST_F(FolderRoomTest, ExpandingAgainReadsTheDiskAgainAndEmptyFoldersLoseTheirButton)
{
    QDir().mkpath(root + "music/pop");
    QDir().mkpath(root + "music/Jazz");
    makeRoom(root + "music");
    ASSERT_TRUE(settle());
    QTreeWidgetItem* music = node(root + "music/");
    ASSERT_TRUE(music);
    tree().pvTVExpand(music);
    ASSERT_TRUE(settle());
    ASSERT_EQ(music->childCount(), 2);
    // Sorted by text, whatever the letter case.
    EXPECT_EQ(music->child(0)->text(0), QStringLiteral("Jazz"));
    EXPECT_EQ(music->child(1)->text(0), QStringLiteral("pop"));
    // A folder without subfolders shows no button once that is known.
    QTreeWidgetItem* pop = music->child(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !expandable(pop); }, kWaitMs));

    tree().hwnd()->collapseItem(music);
    QDir().mkpath(root + "music/rock");
    EXPECT_EQ(music->childCount(), 2) << "collapsing reads nothing";
    tree().pvTVExpand(music);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(child(music, "rock"));
    EXPECT_EQ(music->childCount(), 3);
    // The records of the removed nodes are stale: the path finds the new node.
    EXPECT_EQ(node(root + "music/rock/"), child(music, "rock"));
    EXPECT_EQ(node(root + "music/pop/"), child(music, "pop"));

    // A folder known to have subfolders (the documents folder always is) loses its
    // button at the first expansion when it has none.
    QTreeWidgetItem* documents = tree().pvTVGetRoot()->child(0);
    EXPECT_TRUE(expandable(documents));
    tree().pvTVExpand(documents);
    ASSERT_TRUE(settle());
    EXPECT_EQ(documents->childCount(), 0);
    EXPECT_FALSE(expandable(documents));
}

TEST_F(FolderRoomTest, AWalkGoesOnThroughAFolderReadAgainUnderTheSelection)
{
    QDir().mkpath(root + "a/b/c");
    QDir().mkpath(root + "a/b/d");
    touch(root + "a/b/d/x.mp3");
    makeRoom(root + "a/b/c");
    ASSERT_TRUE(settle());
    QTreeWidgetItem* a = node(root + "a/");
    ASSERT_TRUE(a);
    tree().hwnd()->collapseItem(a);
    // Opening "a" again reads it anew and takes the selected node away on the way.
    choose(root + "a/b/d");
    EXPECT_EQ(tree().Path(), root + "a/b/d/");
    EXPECT_EQ(titles(), QStringList{"x"});
}

TEST_F(FolderRoomTest, SelectingTheRootLeavesTheListAlone)
{
    QDir().mkpath(root + "music");
    touch(root + "music/a.mp3");
    makeRoom(root + "music");
    ASSERT_TRUE(settle());
    ASSERT_EQ(titles(), QStringList{"a"});
    QSignalSpy changes(&tree(), &clsTreeView::ChangeAfter);
    tree().hwnd()->setCurrentItem(tree().pvTVGetRoot());
    ASSERT_TRUE(settle());
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(titles(), QStringList{"a"});
    EXPECT_TRUE(tree().Path().isEmpty());
}

TEST_F(FolderRoomTest, TheListHoldsThePlayableFilesByNameWithRowZeroMarked)
{
    QDir().mkpath(root + "music");
    for (const char* name : {"b.mp3", "A.ogg", "c.txt"})
        touch(root + "music/" + name);
    makeRoom(root + "music/");
    ASSERT_TRUE(settle());
    EXPECT_EQ(titles(), (QStringList{"A", "b"}));
    EXPECT_EQ(list().hwnd()->model()->index(0, 0).data().toString(), QString());
    EXPECT_EQ(songs().Songs().File(0), root + "music/A.ogg");
    EXPECT_EQ(songs().playing(), 0);
    EXPECT_EQ(list().playing(), 0);
    EXPECT_TRUE(list().Selected(0));
    EXPECT_EQ(list().ColumnWidth(0), 0);
    EXPECT_EQ(list().ColumnWidth(1), listHost->width() - FolderList::kLayoutReserve);
}

TEST_F(FolderRoomTest, AnotherFolderKeepsTheSongPlayingAndADeletedRowStops)
{
    tones(root + "one/", {"a.wav", "b.wav", "c.wav"});
    tones(root + "two/", {"x.wav", "y.wav"});
    makeRoom(root + "one");
    ASSERT_TRUE(settle());
    ASSERT_EQ(list().ListCount(), 3);
    QSignalSpy lastSong(core.player.get(), &engine::Player::lastSongChanged);
    list().SelectOnly(1);
    doubleClickRow(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastSong.count() == 1; }, kWaitMs));
    const audio::Handle playing = core.player->state().Channel;
    ASSERT_NE(playing, 0u);
    EXPECT_EQ(songs().playing(), 1);
    EXPECT_EQ(core.storedOnDisk("LastSong"), 1) << "written at once";
    EXPECT_FALSE(core.player->playShown());

    choose(root + "two");
    EXPECT_EQ(titles(), (QStringList{"x", "y"}));
    EXPECT_EQ(core.player->state().Channel, playing);
    EXPECT_EQ(songs().playing(), 0);

    // The file of a row went away: playing it stops playback.
    ASSERT_TRUE(QFile::remove(root + "two/y.wav"));
    list().SelectOnly(1);
    doubleClickRow(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return core.player->statusText() == QStringLiteral("已停止 ..."); }, kWaitMs));
    EXPECT_TRUE(core.player->playShown());
    EXPECT_EQ(core.storedOnDisk("LastSong"), 1);
}

TEST_F(FolderRoomTest, TheSongMenuAndEnterWorkOnTheFolderList)
{
    tones(root + "music/", {"a.wav", "b.wav"});
    makeRoom(root + "music");
    ASSERT_TRUE(settle());
    ASSERT_EQ(list().ListCount(), 2);
    std::vector<QString> shownIn;
    std::vector<QStringList> tagged;
    room->list().songMenu.showInFolder = [&](const QString& file) { shownIn.push_back(file); };
    room->list().songMenu.showTagInfo = [&](const QStringList& files) { tagged.push_back(files); };

    songs().selectOnly(1);
    QStringList texts;
    sonelle::testing::answerMenu(QStringLiteral("開啟音樂檔目錄"),
                                 [&](QMenu* menu) { texts = sonelle::testing::menuTexts(menu); });
    QTest::mouseClick(list().hwnd()->viewport(), Qt::RightButton, {}, QPoint(60, list().rowHeight() + 11));
    EXPECT_EQ(texts, QStringList({"多媒體資訊", "開啟音樂檔目錄"}));
    EXPECT_EQ(shownIn, std::vector<QString>{root + "music/b.wav"});
    sonelle::testing::answerMenu(QStringLiteral("多媒體資訊"));
    QTest::mouseClick(list().hwnd()->viewport(), Qt::RightButton, {}, QPoint(60, list().rowHeight() + 11));
    ASSERT_EQ(tagged.size(), 1u);
    EXPECT_EQ(tagged[0], QStringList{root + "music/b.wav"});

    // Enter plays the selected row.
    QSignalSpy lastSong(core.player.get(), &engine::Player::lastSongChanged);
    list().SetFocus();
    QTest::keyClick(list().hwnd(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastSong.count() == 1; }, kWaitMs));
    EXPECT_EQ(lastSong.takeFirst().at(0).toInt(), 1);
    EXPECT_EQ(list().playing(), 1);
}

struct RestoreCase {
    int files;
    int lastSong;
    int marked;
};

class RestoreTest : public FolderRoomTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(RestoreTest, TheRowThatPlayedLastIsMarkedWhenTheFolderStillHasIt)
{
    const RestoreCase c = GetParam();
    QDir().mkpath(root + "music");
    for (int i = 0; i < c.files; ++i)
        touch(root + QStringLiteral("music/%1.mp3").arg(i));
    makeRoom(root + "music", c.lastSong);
    ASSERT_TRUE(settle());
    EXPECT_EQ(list().ListCount(), c.files);
    EXPECT_EQ(songs().playing(), c.marked);
    EXPECT_EQ(list().playing(), c.marked);
    if (c.marked >= 0) {
        EXPECT_TRUE(list().Selected(c.marked));
        EXPECT_EQ(songs().SelCount(), 1);
    }
    EXPECT_EQ(core.storedOnDisk("LastSong"), -1) << "restoring writes nothing";
}

INSTANTIATE_TEST_SUITE_P(FolderRoom, RestoreTest,
                         ::testing::Values(RestoreCase{7, 5, 5}, RestoreCase{6, 5, 5}, RestoreCase{5, 5, -1},
                                           RestoreCase{3, 5, -1}, RestoreCase{0, 0, -1}, RestoreCase{4, -1, -1}),
                         [](const auto& info) {
                             return "Files" + std::to_string(info.param.files) + "LastSong" +
                                    (info.param.lastSong < 0 ? std::string("None")
                                                             : std::to_string(info.param.lastSong));
                         });

TEST_F(FolderRoomTest, AStoredFolderThatIsGoneShowsNothingAndKeepsTheSetting)
{
    makeRoom(root + "gone/away");
    ASSERT_TRUE(settle());
    EXPECT_EQ(tree().hwnd()->currentItem(), nullptr);
    EXPECT_EQ(list().ListCount(), 0);
    EXPECT_TRUE(room->pathToStore().isEmpty());
}

TEST_F(FolderRoomTest, OddFoldersNeitherHangNorBreakAnything)
{
    QDir().mkpath(root + "odd/real");
    touch(root + "odd/real/song.mp3");
    ASSERT_EQ(symlink(".", QFile::encodeName(root + "odd/again").constData()), 0);
    ASSERT_EQ(symlink("loop", QFile::encodeName(root + "odd/loop").constData()), 0);
    ASSERT_EQ(mkfifo(QFile::encodeName(root + "odd/pipe.mp3").constData(), 0600), 0);
    const QByteArray raw = QFile::encodeName(root + "odd/") + "caf\xe9";
    ASSERT_EQ(mkdir(raw.constData(), 0755), 0);
    const int inside = ::open((raw + "/x.mp3").constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(inside, 0);
    ::close(inside);

    makeRoom(root + "odd");
    ASSERT_TRUE(settle());
    QTreeWidgetItem* odd = node(root + "odd/");
    ASSERT_TRUE(odd);
    EXPECT_EQ(list().ListCount(), 0) << "a pipe is no song";
    tree().pvTVExpand(odd);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(child(odd, "again"));
    EXPECT_FALSE(child(odd, "loop"));
    // A link to its own folder opens as often as the user likes.
    choose(root + "odd/again/again/again/real");
    EXPECT_EQ(titles(), QStringList{"song"});

    // A name that is not text: shown, listed as empty, and never stored as it reads.
    QTreeWidgetItem* cafe = nullptr;
    for (int i = 0; i < odd->childCount(); ++i) {
        if (odd->child(i)->text(0).startsWith(QStringLiteral("caf")))
            cafe = odd->child(i);
    }
    ASSERT_TRUE(cafe);
    tree().hwnd()->setCurrentItem(cafe);
    ASSERT_TRUE(settle());
    EXPECT_EQ(list().ListCount(), 0);
    EXPECT_EQ(room->pathToStore(), root + "odd/");

    // A folder removed while it is shown: its list goes empty when chosen again, and
    // reading its parent again drops it.
    choose(root + "odd/real");
    ASSERT_EQ(list().ListCount(), 1);
    ASSERT_TRUE(QDir(root + "odd/real").removeRecursively());
    tree().hwnd()->setCurrentItem(odd);
    ASSERT_TRUE(settle());
    choose(root + "odd/real");
    EXPECT_EQ(tree().Path(), root + "odd/real/");
    EXPECT_EQ(list().ListCount(), 0);
    tree().hwnd()->collapseItem(odd);
    tree().pvTVExpand(odd);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(child(odd, "real"));
}

}  // namespace

// A FUSE file system that never answers, mounted in a mount namespace of this process
// alone: every access to it waits until the device is closed. Needs root and /dev/fuse;
// `error` says why it could not be made.
struct HangingMount {
    explicit HangingMount(const QString& where) : target(QFile::encodeName(where))
    {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            error = "no mount namespace of our own (needs root)";
            return;
        }
        device = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (device < 0) {
            error = "no /dev/fuse";
            return;
        }
        const QByteArray options = "fd=" + QByteArray::number(device) + ",rootmode=40000,user_id=0,group_id=0";
        if (::mount("sonelle-hang", target.constData(), "fuse", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
            error = "the kernel refused the FUSE mount";
            ::close(device);
            device = -1;
        }
    }
    ~HangingMount()
    {
        if (device < 0)
            return;
        // Closing the device aborts the connection: every waiting access fails now.
        ::close(device);
        ::umount2(target.constData(), MNT_DETACH);
    }
    QByteArray target;
    int device = -1;
    std::string error;
};

TEST_F(FolderRoomTest, AFolderThatNeverAnswersKeepsTheWindowResponsive)
{
    QDir().mkpath(root + "hang");
    QDir().mkpath(root + "music");
    touch(root + "music/a.mp3");
    HangingMount mount(root + "hang");
    if (!mount.error.empty())
        GTEST_SKIP() << mount.error;

    makeRoom(root + "hang");
    // The walk reaches the mount's node and its listing waits forever on a worker.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree().Path() == root + "hang/"; }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return room->listing(); }, kWaitMs));
    // Meanwhile the window goes on: timers fire, the tree opens other folders ...
    bool ticked = false;
    QTimer::singleShot(50, [&] { ticked = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticked; }, kWaitMs));
    EXPECT_TRUE(room->listing());
    EXPECT_EQ(list().ListCount(), 0);
    QTreeWidgetItem* hang = node(root + "hang/");
    ASSERT_TRUE(hang);
    tree().pvTVExpand(hang);  // waits too, alone

    // ... and a newer choice is listed at once, whatever the older one does.
    QSignalSpy listed(room.get(), &FolderRoom::listed);
    tree().setPath(root + "music");
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed.count() == 1; }, kWaitMs));
    EXPECT_EQ(titles(), QStringList{"a"});
    EXPECT_FALSE(room->listing());
}
