#include "playlist/playlist_collection.h"
#include "playlist/store_file.h"
#include "support/temp_home.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace sonelle;
using sonelle::testing::TempHome;

namespace {

// A collection of `count` playlists named "0", "1", ... with `id` songs each.
void fill(PlaylistCollection& collection, int count)
{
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
    EXPECT_EQ(collection.ActiveID(), 0);
    EXPECT_EQ(collection.GetOne(20), nullptr);
    EXPECT_EQ(collection.GetOne(-1), nullptr);
}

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
        EXPECT_EQ(collection.Active()->Title(), c.activeName) << c.count << ' ' << c.active << ' ' << c.deleted;
        for (int id = 0; id < collection.Count(); ++id)
            EXPECT_EQ(collection.GetOne(id)->id(), id);
    }
}

TEST(PlaylistCollection, SaveAndRestoreRoundTripAndRemoveLeftovers)
{
    TempHome home;
    {
        PlaylistCollection collection;
        fill(collection, 3);
        EXPECT_EQ(savePlaylists(collection, home.path()), 0);
    }
    // One was deleted since: its ids move down and the highest file must go.
    QFile(home.file("PlayList7.snl")).open(QIODevice::WriteOnly);  // unrelated, past a gap
    PlaylistCollection restored;
    EXPECT_EQ(restorePlaylists(restored, home.path(), 3, 2), 0);
    ASSERT_EQ(restored.Count(), 3);
    EXPECT_EQ(restored.ActiveID(), 2);
    EXPECT_EQ(restored.GetOne(2)->ListCount(), 2);
    EXPECT_EQ(restored.Name(1), QStringLiteral("1"));
    restored.Delete(0);
    EXPECT_EQ(savePlaylists(restored, home.path()), 0);
    EXPECT_TRUE(QFile::exists(home.file("PlayList1.snl")));
    EXPECT_FALSE(QFile::exists(home.file("PlayList2.snl")));
    EXPECT_TRUE(QFile::exists(home.file("PlayList7.snl")));
    PlaylistCollection again;
    restorePlaylists(again, home.path(), 2, 1);
    EXPECT_EQ(again.Name(0), QStringLiteral("1"));
    EXPECT_EQ(again.GetOne(1)->ListCount(), 2);
}

TEST(PlaylistCollection, RestoreWithoutCountOrFilesKeepsEmptyPlaylists)
{
    TempHome home;
    PlaylistCollection none;
    EXPECT_EQ(restorePlaylists(none, home.path(), 0, 3), 0);
    EXPECT_EQ(none.Count(), 1);
    PlaylistCollection missing;
    EXPECT_EQ(restorePlaylists(missing, home.path(), 2, 7), 0);  // no files, no such active id
    EXPECT_EQ(missing.Count(), 2);
    EXPECT_EQ(missing.ActiveID(), 0);
    QFile bad(home.file("PlayList0.snl"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("\xff\xff\xff\xff\xff\xff\xff\xff");  // a negative name length
    bad.close();
    PlaylistCollection damaged;
    EXPECT_EQ(restorePlaylists(damaged, home.path(), 1, 0), 1);
    EXPECT_EQ(damaged.GetOne(0)->ListCount(), 0);
}

}  // namespace
