// The store files following the running player's playlists: what a change writes, what
// it leaves alone, deleted playlists, failures, and the delay.

#include "playlist/playlist_collection.h"
#include "playlist/playlist_saver.h"
#include "playlist/store_file.h"
#include "support/files.h"
#include "support/temp_home.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace sonelle;
using sonelle::testing::readBytes;
using sonelle::testing::TempHome;
using sonelle::testing::writeBytes;

namespace {

// A file that still reads back as this text has not been written by the saver, because every save
// replaces the contents with the encoded playlist.
const QByteArray kUntouched = "untouched";

// Appends at the end. The 60 is the song's Time and the 1 its Tag, so the model treats the tags as
// already read.
void addSong(PlaylistModel& list, const QString& file)
{
    list.AddFile(file, {}, {}, {}, {}, {}, 60, 1, 0, 0, 0, 0, 0);
}

// `count` playlists named "0", "1" ... holding two songs each.
void fill(PlaylistCollection& collection, int count)
{
    // Tops the collection up, so it does not matter how many playlists a new one starts with. A
    // failing ASSERT_TRUE here leaves only this helper, and the calling test goes on.
    while (collection.Count() < count)
        ASSERT_TRUE(collection.Add());
    for (int id = 0; id < count; ++id) {
        collection.setName(id, QString::number(id));
        // "b" goes in before "a" so that the rows are not in path order. The "order" case sorts by
        // path and would otherwise have nothing to change.
        addSong(*collection.GetOne(id), QStringLiteral("/m/%1-b.mp3").arg(id));
        addSong(*collection.GetOne(id), QStringLiteral("/m/%1-a.mp3").arg(id));
    }
}

QString storeFile(const TempHome& home, int id)
{
    return home.file(storeFileName(id));
}

// fill, with a store file holding kUntouched for each playlist, as a start leaves them.
void fillWithFiles(PlaylistCollection& collection, int count, const TempHome& home)
{
    // Call this before constructing the saver: a playlist whose file is missing at that point
    // counts as a pending change.
    fill(collection, count);
    for (int id = 0; id < count; ++id)
        ASSERT_TRUE(writeBytes(storeFile(home, id), kUntouched));
}

// Encodes the list as it is at the moment of the call, so call it after the change under test. It
// uses the real encoder, which means these tests check when and which files are written, not the
// format itself.
QByteArray bytesOf(const PlaylistModel& list)
{
    return encodeStoreFile(list.Title(), list.playing(), list.Songs());
}

// Waits, running the event loop, until `done` holds; false after `ms`.
bool waitFor(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds returns true at once
    // without running the event loop.
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        // qWait keeps handling events, so timers and queued signals in this thread still get their
        // turn; a plain sleep would hold them back.
        QTest::qWait(10);
    }
    return true;
}

struct ChangeCase {
    const char* what;
    std::function<void(PlaylistCollection&)> change;  // to playlist 1
};

}  // namespace

TEST(PlaylistSaver, EachChangeWritesItsPlaylistAndNoOther)
{
    const ChangeCase cases[] = {
        {"song added", [](PlaylistCollection& c) { addSong(*c.GetOne(1), "/m/new.mp3"); }},
        {"songs removed",
         [](PlaylistCollection& c) {
             // deleteSelected does nothing without a selection. With row 0 selected, "/m/1-b.mp3"
             // goes and "/m/1-a.mp3" remains.
             c.GetOne(1)->selectOnly(0);
             c.GetOne(1)->deleteSelected();
         }},
        {"order", [](PlaylistCollection& c) { c.GetOne(1)->sortByColumn(PlaylistModel::kTimeColumn); }},
        {"mark", [](PlaylistCollection& c) { c.GetOne(1)->setPlaying(1); }},
        {"name", [](PlaylistCollection& c) { c.setName(1, QStringLiteral("新的名字")); }},
        {"tags read",
         [](PlaylistCollection& c) {
             // The empty File and the Tag of 0 do not reach the song: setSongTags keeps its path
             // and marks it as read. The texts and the time, 210 instead of 60, are what change.
             c.GetOne(1)->setSongTags(0, clsItem{"", "Title", "Artist", "Album", "3", "2004", 210, 0, 0, 0, 0, 0, 0});
         }},
        {"emptied", [](PlaylistCollection& c) { c.GetOne(1)->ClearFile(); }},
    };
    for (const ChangeCase& c : cases) {
        TempHome home;
        PlaylistCollection collection;
        fillWithFiles(collection, 3, home);
        // Declared after the home and the collection so that it is destroyed first: its destructor
        // may still write, and needs both.
        PlaylistSaver saver(collection, home.path());
        // All three files exist, so nothing is pending yet and the check after the change can only
        // be answered by the change itself.
        EXPECT_FALSE(saver.hasPendingChanges()) << c.what;
        c.change(collection);
        EXPECT_TRUE(saver.hasPendingChanges()) << c.what;
        ASSERT_TRUE(saver.flush()) << c.what;
        EXPECT_EQ(readBytes(storeFile(home, 1)), bytesOf(*collection.GetOne(1))) << c.what;
        // The other playlists are not written for it. (After a rename every file is
        // compared with what was last written, and none was written yet.)
        if (std::string(c.what) != "name") {
            EXPECT_EQ(readBytes(storeFile(home, 0)), kUntouched) << c.what;
            EXPECT_EQ(readBytes(storeFile(home, 2)), kUntouched) << c.what;
        }
        EXPECT_FALSE(QFile::exists(storeFile(home, 3))) << c.what;
    }
}

TEST(PlaylistSaver, TheSameBytesAreNotWrittenTwice)
{
    TempHome home;
    PlaylistCollection collection;
    fill(collection, 2);
    PlaylistSaver saver(collection, home.path());
    collection.setName(0, QStringLiteral("A"));
    ASSERT_TRUE(saver.flush());
    // The flush has just written both files. Replacing them behind the saver's back makes any
    // further write visible, even one with identical bytes.
    ASSERT_TRUE(writeBytes(storeFile(home, 0), kUntouched));
    ASSERT_TRUE(writeBytes(storeFile(home, 1), kUntouched));
    collection.setName(0, QStringLiteral("A"));  // nothing changed in either
    collection.GetOne(1)->setPlaying(-1);
    ASSERT_TRUE(saver.flush());
    EXPECT_EQ(readBytes(storeFile(home, 0)), kUntouched);
    EXPECT_EQ(readBytes(storeFile(home, 1)), kUntouched);
}

TEST(PlaylistSaver, ADeletedPlaylistsFileGoesAndFilesNeverOursStay)
{
    TempHome home;
    PlaylistCollection collection;
    fillWithFiles(collection, 4, home);
    PlaylistSaver saver(collection, home.path());
    // Files the player has no playlist for in this run: past a gap, past the limit.
    ASSERT_TRUE(writeBytes(storeFile(home, 7), kUntouched));
    ASSERT_TRUE(writeBytes(storeFile(home, 20), kUntouched));

    // The later playlists move down one id: "2" becomes 1 and "3" becomes 2. Files 1 and 2
    // therefore need new contents, and file 3 has no playlist left.
    collection.Delete(1);
    ASSERT_TRUE(saver.flush());
    ASSERT_EQ(collection.Count(), 3);
    for (int id = 0; id < 3; ++id)
        EXPECT_EQ(readBytes(storeFile(home, id)), bytesOf(*collection.GetOne(id))) << id;
    EXPECT_EQ(collection.Name(1), QStringLiteral("2"));
    EXPECT_FALSE(QFile::exists(storeFile(home, 3)));
    EXPECT_EQ(readBytes(storeFile(home, 7)), kUntouched);
    EXPECT_EQ(readBytes(storeFile(home, 20)), kUntouched);

    // Added again: its file is back; deleted again: gone again.
    ASSERT_TRUE(collection.Add());
    ASSERT_TRUE(saver.flush());
    EXPECT_EQ(readBytes(storeFile(home, 3)), bytesOf(*collection.GetOne(3)));
    collection.Delete(3);
    ASSERT_TRUE(saver.flush());
    EXPECT_FALSE(QFile::exists(storeFile(home, 3)));
}

TEST(PlaylistSaver, FilesNeverToTouchAreNeitherWrittenNorRemoved)
{
    TempHome home;
    PlaylistCollection collection;
    fillWithFiles(collection, 3, home);
    PlaylistSaver saver(collection, home.path());
    saver.neverTouch({storeFile(home, 0), storeFile(home, 2)});
    addSong(*collection.GetOne(0), "/m/new.mp3");
    // Deleting the last playlist would normally remove its file, and the song added above would
    // normally rewrite file 0. Both are on the list, and flush still reports success.
    collection.Delete(2);
    ASSERT_TRUE(saver.flush());
    EXPECT_EQ(readBytes(storeFile(home, 0)), kUntouched);
    EXPECT_EQ(readBytes(storeFile(home, 1)), bytesOf(*collection.GetOne(1)));
    EXPECT_EQ(readBytes(storeFile(home, 2)), kUntouched);
}

TEST(PlaylistSaver, AFailedWriteIsReportedOnceAndWrittenLater)
{
    TempHome home;
    const QString folder = home.file("later");  // not there yet
    PlaylistCollection collection;
    fill(collection, 1);
    PlaylistSaver saver(collection, folder);
    // Connected before the first flush so that no report is missed.
    QSignalSpy failed(&saver, &PlaylistSaver::saveFailed);
    addSong(*collection.GetOne(0), "/m/1.mp3");
    EXPECT_FALSE(saver.flush());
    addSong(*collection.GetOne(0), "/m/2.mp3");
    EXPECT_FALSE(saver.flush());
    ASSERT_TRUE(waitFor([&] { return failed.count() >= 1; }));
    // Leaves time for a second, unwanted report to arrive before the count is checked.
    QTest::qWait(50);
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), QDir(folder).filePath("PlayList0.snl"));

    ASSERT_TRUE(QDir().mkpath(folder));
    // Without a further change: the retry writes what the playlist holds now.
    ASSERT_TRUE(saver.flush());
    EXPECT_EQ(readBytes(QDir(folder).filePath("PlayList0.snl")), bytesOf(*collection.GetOne(0)));
}

TEST(PlaylistSaver, AChangeIsWrittenAfterTheDelayWithoutAFlush)
{
    TempHome home;
    PlaylistCollection collection;
    fill(collection, 2);
    // Only playlist 1 gets a file, so playlist 0 is pending from the start. The last check of this
    // test therefore needs both to have been written by then.
    ASSERT_TRUE(writeBytes(storeFile(home, 1), kUntouched));
    PlaylistSaver saver(collection, home.path());
    saver.setSaveDelayMs(100);
    addSong(*collection.GetOne(1), "/m/new.mp3");
    // The event loop has not run since the song was added.
    EXPECT_EQ(readBytes(storeFile(home, 1)), kUntouched);  // nothing written on the spot
    EXPECT_TRUE(waitFor([&] { return readBytes(storeFile(home, 1)) == bytesOf(*collection.GetOne(1)); }));
    EXPECT_FALSE(saver.hasPendingChanges());
}

TEST(PlaylistSaver, KeepsWritingWhileChangesGoOn)
{
    // Changes every 20 ms for 1.5 s with a delay of 200 ms: the delay does not start over
    // with each change, so the file follows during the changes, not only after them.
    TempHome home;
    PlaylistCollection collection;
    fill(collection, 1);
    ASSERT_TRUE(writeBytes(storeFile(home, 0), kUntouched));
    PlaylistSaver saver(collection, home.path());
    saver.setSaveDelayMs(200);
    int writtenDuring = 0;
    QByteArray last;
    for (int i = 0; i < 75; ++i) {
        addSong(*collection.GetOne(0), QStringLiteral("/m/%1.mp3").arg(i));
        QTest::qWait(20);
        const QByteArray now = readBytes(storeFile(home, 0));
        // Each added song changes the bytes, so a new content means a new write, while repeated
        // reads of the same one count once.
        if (now != kUntouched && now != last) {
            ++writtenDuring;
            last = now;
        }
    }
    // 75 rounds of 20 ms make 1500 ms, room for about seven writes 200 ms apart. Asking for two
    // leaves slack for a slow machine; a delay that restarted with each change would give none.
    EXPECT_GE(writtenDuring, 2);
}

TEST(PlaylistSaver, GoingAwayWritesWhatChangedAndPlaylistsWithoutAFile)
{
    TempHome home;
    PlaylistCollection collection;
    fill(collection, 3);
    ASSERT_TRUE(writeBytes(storeFile(home, 0), kUntouched));
    ASSERT_TRUE(writeBytes(storeFile(home, 2), kUntouched));
    {
        PlaylistSaver saver(collection, home.path());
        EXPECT_TRUE(saver.hasPendingChanges());  // playlist 1 has no file yet
        addSong(*collection.GetOne(0), "/m/new.mp3");
        // Row 2 is the song just added after the two from fill. Marked before the addition, it
        // would be out of range and leave no row marked.
        collection.GetOne(0)->setPlaying(2);
    }
    // No flush was called: the saver's destructor, at the end of the block above, did the writing.
    EXPECT_EQ(readBytes(storeFile(home, 0)), bytesOf(*collection.GetOne(0)));
    EXPECT_EQ(readBytes(storeFile(home, 1)), bytesOf(*collection.GetOne(1)));
    EXPECT_EQ(readBytes(storeFile(home, 2)), kUntouched);
}

TEST(PlaylistSaver, SavedFilesRestoreTheSamePlaylists)
{
    TempHome home;
    PlaylistCollection collection;
    fill(collection, 5);
    collection.Activate(3);
    {
        PlaylistSaver saver(collection, home.path());
        collection.setName(4, QStringLiteral("最後"));
        // Renumbers the rest, so the playlist renamed at id 4 is saved and restored as id 3, and
        // four remain.
        collection.Delete(0);
    }
    PlaylistCollection restored;
    restorePlaylists(restored, home.path(), 0, 2);
    ASSERT_EQ(restored.Count(), 4);
    for (int id = 0; id < 4; ++id) {
        EXPECT_EQ(restored.Name(id), collection.Name(id));
        // One comparison covers the title, the marked row and the songs, since all three go into
        // the encoded bytes.
        EXPECT_EQ(bytesOf(*restored.GetOne(id)), bytesOf(*collection.GetOne(id)));
    }
}
