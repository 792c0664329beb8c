/*
 * Checks that a file search replaces the contents of a song list with the matching paths, each
 * with Time -1 and the other fields at their defaults.
 */
#include "playlist/found_files.h"

#include "support/files.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QDir>

namespace sonelle {
namespace {

TEST(FoundFiles, SearchEmptiesTheListAndFillsPathsWithTimeMinusOne)
{
    testing::TempHome home;
    ASSERT_TRUE(QDir().mkpath(home.file("Sub")));
    for (const char* name : {"b.mp3", "A.mp3", "Sub/c.ogg", "cover.jpg"})
        ASSERT_TRUE(testing::writeBytes(home.file(name), "x"));

    clsSongArray FoundFiles;
    FoundFiles.AddItem("/stale.mp3", "t", "", "", "", "", 5, 1, 0, 0, 0, 0, 0, -1);
    FindFiles(home.path(), true, "*.mp3;*.ogg", true, FoundFiles);

    ASSERT_EQ(FoundFiles.ListCount(), 3);
    // The folder's own files come before those of its subfolder, and "A" before "b". "cover.jpg"
    // matches neither pattern.
    const QStringList expected{home.path() + "A.mp3", home.path() + "b.mp3", home.path() + "Sub/c.ogg"};
    for (int i = 0; i < 3; ++i) {
        clsItem song;
        song.File = expected[i];
        song.Time = -1;
        EXPECT_EQ(FoundFiles.Item(i), song) << i;
    }

    // A missing folder still empties the list, so the earlier results do not remain.
    FindFiles(home.path() + "missing/", true, "", true, FoundFiles);
    EXPECT_EQ(FoundFiles.ListCount(), 0);
}

}  // namespace
}  // namespace sonelle
