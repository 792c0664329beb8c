/*
 * Exercises a set of up to twenty playlists, one of them active, and its restoration from store
 * files on disk. The first tests fill a collection in memory and check its limit and how ids and
 * the active playlist follow a deletion. The restore tests write store files into a temporary
 * folder, run restorePlaylists on a new collection, and compare the playlists and the list of
 * unreadable files. A playlist's id is its position in the collection and also selects its store
 * file, so gaps between files must survive loading.
 */
#include "playlist/playlist_collection.h"
#include "playlist/store_file.h"
#include "support/files.h"
#include "support/temp_home.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace sonelle;
using sonelle::testing::readBytes;
using sonelle::testing::TempHome;
using sonelle::testing::writeBytes;

namespace {

// A collection of `count` playlists named "0", "1", ... with `id` songs each.
void fill(PlaylistCollection& collection, int count)
{
    // A new collection already has one playlist, so this adds count - 1. A failed ASSERT_TRUE
    // leaves only this helper; the calling test goes on.
    while (collection.Count() < count)
        ASSERT_TRUE(collection.Add());
    for (int id = 0; id < count; ++id) {
        collection.setName(id, QString::number(id));
        for (int row = 0; row < id; ++row)
            collection.GetOne(id)->AddFile(QStringLiteral("/m/%1-%2.mp3").arg(id).arg(row), {}, {}, {}, {},
                                           {}, 60, 1, 0, 0, 0, 0, 0);
    }
}

TEST(PlaylistCollection, StartsWithOneAndStopsAtTwenty)
{
    PlaylistCollection collection;
    EXPECT_EQ(collection.Count(), 1);
    EXPECT_EQ(collection.Name(0), QStringLiteral("播放清單"));
    fill(collection, PlaylistCollection::kMaxPlaylists);
    EXPECT_FALSE(collection.Add());
    EXPECT_FALSE(collection.Create());
    EXPECT_EQ(collection.Count(), PlaylistCollection::kMaxPlaylists);
    // Neither the nineteen additions nor the refused Create moves the active playlist away from
    // the first.
    EXPECT_EQ(collection.ActiveID(), 0);
    EXPECT_EQ(collection.GetOne(20), nullptr);
    EXPECT_EQ(collection.GetOne(-1), nullptr);
}

// Playlists are named after their ids before the deletion. activeName therefore tells which
// playlist is shown, and activeAfter which id it has by then.
struct DeleteCase {
    int count, active, deleted;
    int activeAfter;
    QString activeName;  // the playlist shown afterwards
};

TEST(PlaylistCollection, DeleteKeepsOrMovesTheActivePlaylist)
{
    const DeleteCase cases[] = {
        {4, 2, 0, 1, "2"},  // before the active one: the same playlist stays, one id down
        {4, 3, 3, 2, "2"},  // the active one and the last: the new last
        {4, 1, 1, 1, "2"},  // the active one, not the last: the next one moves in
        {4, 1, 3, 1, "1"},  // after the active one
        {1, 0, 0, 0, "0"},  // the only one stays
        {3, 0, 5, 0, "0"},  // outside
    };
    for (const DeleteCase& c : cases) {
        PlaylistCollection collection;
        fill(collection, c.count);
        collection.Activate(c.active);
        collection.Delete(c.deleted);
        EXPECT_EQ(collection.ActiveID(), c.activeAfter) << c.count << ' ' << c.active << ' ' << c.deleted;
        // The id alone would not be enough: deleting playlist 1 of 4 while it is active leaves
        // ActiveID at 1, but the playlist there is now "2".
        EXPECT_EQ(collection.Active()->Title(), c.activeName) << c.count << ' ' << c.active << ' ' << c.deleted;
        // Each playlist holds its own id, which has to be renumbered when an earlier one goes.
        // After deleting 0 of 4, those named "1" to "3" must report 0 to 2.
        for (int id = 0; id < collection.Count(); ++id)
            EXPECT_EQ(collection.GetOne(id)->id(), id);
    }
}

// A store file named `name` with `songs` songs, in `home`.
void writeStoreFile(const TempHome& home, int id, const QString& name, int songs)
{
    clsSongArray list;
    for (int row = 0; row < songs; ++row)
        list.AddItem(clsItem{QStringLiteral("/m/%1-%2.mp3").arg(id).arg(row), {}, {}, {}, {}, {}, 60, 1, 0, 0, 0, 0, 0});
    ASSERT_TRUE(writeBytes(home.file(storeFileName(id)), encodeStoreFile(name, -1, list)));
}

struct RestoreCase {
    const char* what;
    std::vector<int> files;  // store files present: PlayList<id>.snl holding id + 1 songs
    int countHint;           // the stored PlayListCount (0: the settings file was reset)
    int active;
    int count, activeAfter;
};

TEST(PlaylistCollection, RestoreTakesEveryStoreFilePresent)
{
    // The expected count is the largest of three values: the highest file id below 20 plus one,
    // the stored count cut to 20, and 1. Files 0, 2 and 5 with count 0 give 6; file 0 with count 3
    // gives 3; no files with count 25 gives 20. An active id of 3 with a single playlist falls
    // back to 0.
    const RestoreCase cases[] = {
        {"four files, settings emptied", {0, 1, 2, 3}, 0, 0, 4, 0},
        {"four files, settings default", {0, 1, 2, 3}, 1, 2, 4, 2},
        {"count as stored", {0, 1, 2, 3}, 4, 3, 4, 3},
        {"a gap keeps the later ids", {0, 2, 5}, 0, 5, 6, 5},
        {"a count past the files keeps unsaved playlists", {0}, 3, 2, 3, 2},
        {"the last id there is", {19}, 0, 19, 20, 19},
        {"past the limit: not a playlist", {0, 20, 25}, 0, 0, 1, 0},
        {"count past the limit", {}, 25, 0, 20, 0},
        {"no files, no count", {}, 0, 3, 1, 0},
    };
    for (const RestoreCase& c : cases) {
        TempHome home;
        for (const int id : c.files)
            writeStoreFile(home, id, QString::number(id), id + 1);
        PlaylistCollection collection;
        const RestoredPlaylists restored = restorePlaylists(collection, home.path(), c.countHint, c.active);
        EXPECT_TRUE(restored.unreadable.empty()) << c.what;
        ASSERT_EQ(collection.Count(), c.count) << c.what;
        EXPECT_EQ(collection.ActiveID(), c.activeAfter) << c.what;
        for (int id = 0; id < collection.Count(); ++id) {
            // An id without a file, in a gap or past the last file, must still be there as an
            // empty playlist with the default title. Closing the gap would change the ids of the
            // later playlists.
            const bool present = std::find(c.files.begin(), c.files.end(), id) != c.files.end();
            EXPECT_EQ(collection.GetOne(id)->ListCount(), present ? id + 1 : 0) << c.what << " id " << id;
            EXPECT_EQ(collection.Name(id), present ? QString::number(id) : PlaylistCollection::defaultTitle())
                << c.what << " id " << id;
        }
        // Files past the limit are left where they are.
        for (const int id : c.files)
            EXPECT_TRUE(QFile::exists(home.file(storeFileName(id)))) << c.what << " id " << id;
    }
}

TEST(PlaylistCollection, AnUnreadableStoreFileIsMovedAsideWithItsBytes)
{
    TempHome home;
    writeStoreFile(home, 0, "0", 1);
    writeStoreFile(home, 1, "1", 2);
    writeStoreFile(home, 2, "2", 3);
    // Only the first two bytes are changed. The song records stay intact, yet none of them may be
    // loaded.
    QByteArray damaged = readBytes(home.file("PlayList1.snl"));
    damaged[0] = '\xff';
    damaged[1] = '\xff';  // a negative name length
    ASSERT_TRUE(writeBytes(home.file("PlayList1.snl"), damaged));
    ASSERT_TRUE(writeBytes(home.file("PlayList3.snl"), {}));  // empty: nothing to keep
    // Set aside earlier in the same second: kept, and the new one takes a numbered name.
    const QString taken = unreadableStoreName(home.file("PlayList1.snl"), QDateTime::currentDateTime());
    ASSERT_TRUE(writeBytes(taken, "earlier"));

    PlaylistCollection collection;
    const RestoredPlaylists restored = restorePlaylists(collection, home.path(), 0, 0);
    // The empty PlayList3.snl still counts as a file present, so there are four playlists, but it
    // is not reported as unreadable.
    ASSERT_EQ(collection.Count(), 4);
    EXPECT_EQ(collection.GetOne(0)->ListCount(), 1);
    EXPECT_EQ(collection.GetOne(1)->ListCount(), 0);
    EXPECT_EQ(collection.GetOne(2)->ListCount(), 3);
    EXPECT_EQ(collection.GetOne(3)->ListCount(), 0);
    ASSERT_EQ(restored.unreadable.size(), 1u);
    const RestoredPlaylists::Unreadable& file = restored.unreadable[0];
    EXPECT_EQ(file.file, home.file("PlayList1.snl"));
    EXPECT_FALSE(file.partly);
    EXPECT_TRUE(file.keptAs.startsWith(home.file("PlayList1.snl.unreadable-"))) << qPrintable(file.keptAs);
    EXPECT_NE(file.keptAs, taken);
    EXPECT_EQ(readBytes(file.keptAs), damaged);
    EXPECT_EQ(readBytes(taken), "earlier");
    // Moved, not copied: the damaged bytes now exist only under the new name.
    EXPECT_FALSE(QFile::exists(home.file("PlayList1.snl")));
    EXPECT_TRUE(restored.untouchable().isEmpty());
}

TEST(PlaylistCollection, TheNameOfAnUnreadableFileSaysWhatAndWhen)
{
    // The time is passed in, so the result is fixed. Each part is padded with zeros: 9:05:07
    // becomes 090507.
    EXPECT_EQ(unreadableStoreName("/h/Playlist/PlayList1.snl", QDateTime(QDate(2026, 1, 8), QTime(9, 5, 7))),
              QStringLiteral("/h/Playlist/PlayList1.snl.unreadable-20260108-090507"));
}

TEST(PlaylistCollection, AStoreFileReadInPartIsCopiedAsideAndItsSongsLoaded)
{
    TempHome home;
    writeStoreFile(home, 0, "0", 3);
    QByteArray cut = readBytes(home.file("PlayList0.snl"));
    // Five bytes reach only into the third song's record, so the two before it still load.
    cut.chop(5);  // the last record ends early
    ASSERT_TRUE(writeBytes(home.file("PlayList0.snl"), cut));
    PlaylistCollection collection;
    const RestoredPlaylists restored = restorePlaylists(collection, home.path(), 1, 0);
    EXPECT_EQ(collection.GetOne(0)->ListCount(), 2);
    ASSERT_EQ(restored.unreadable.size(), 1u);
    EXPECT_TRUE(restored.unreadable[0].partly);
    EXPECT_EQ(readBytes(restored.unreadable[0].keptAs), cut);
    // Unlike a file from which nothing could be read, this one also stays in place, unchanged,
    // beside its copy.
    EXPECT_EQ(readBytes(home.file("PlayList0.snl")), cut);
}

}  // namespace
