/*
 * Exercises a song list that keeps thirteen fields for each song and reads or writes them by
 * position. Songs go in through AddItem, which places them by the given position or, while Sorted
 * is on, by the order of their File. The tests then compare the resulting order through filesOf,
 * or single fields through the accessors. The rest covers how capacity grows and is released, and
 * what reads and writes outside the list do.
 */
#include "playlist/cls_song_array.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace sonelle {
namespace {

QStringList filesOf(const clsSongArray& list)
{
    QStringList files;
    for (int i = 0; i < list.ListCount(); ++i)
        files.append(list.File(i));
    return files;
}

void addFile(clsSongArray& list, const QString& file, int index = -1, const QString& title = {})
{
    // After the texts come Time (-1 here), Tag, Http, Cue, Offset, Length and Ranking. The last
    // argument is the position and is not stored as a field; with -1 an unsorted list appends.
    list.AddItem(file, title, {}, {}, {}, {}, -1, 0, 0, 0, 0, 0, 0, index);
}

TEST(SongArray, EmptyListThenFirstSongAtPositionZero)
{
    clsSongArray list;
    EXPECT_EQ(list.ListCount(), 0);
    EXPECT_FALSE(list.Sorted());
    list.AddItem("/m/a.mp3", "Title", "Artist", "Album", "3/12", "2001-05-02", 215, 1, 0, 1, 12, 240, 7, -1);
    ASSERT_EQ(list.ListCount(), 1);
    EXPECT_EQ(list.File(0), "/m/a.mp3");
    EXPECT_EQ(list.Title(0), "Title");
    EXPECT_EQ(list.Artist(0), "Artist");
    EXPECT_EQ(list.Album(0), "Album");
    EXPECT_EQ(list.Track(0), "3/12");
    EXPECT_EQ(list.Year(0), "2001-05-02");
    EXPECT_EQ(list.Time(0), 215);
    EXPECT_EQ(list.Tag(0), 1);
    EXPECT_EQ(list.Http(0), 0);
    EXPECT_EQ(list.Cue(0), 1);
    EXPECT_EQ(list.Offset(0), 12);
    EXPECT_EQ(list.Length(0), 240);
    // The Ranking accessor gives text, while the Ranking member of an Item is a number.
    EXPECT_EQ(list.Ranking(0), "7");
    EXPECT_EQ(list.capacity(), clsSongArray::kFirstCapacity);
}

struct InsertCase {
    const char* name;
    bool sorted;
    QStringList files;
    // Runs parallel to files and must be at least as long, since the test reads it with an
    // unchecked index.
    std::vector<int> indexes;  // sIndex of each insertion
    QStringList expected;
    friend void PrintTo(const InsertCase& c, std::ostream* os) { *os << c.name; }
};

class SongArrayInsert : public ::testing::TestWithParam<InsertCase> {};

TEST_P(SongArrayInsert, PlacesSongs)
{
    const InsertCase& c = GetParam();
    clsSongArray list;
    // Set before the first insertion, so every song of the case is placed under the same rule.
    list.setSorted(c.sorted);
    for (qsizetype i = 0; i < c.files.size(); ++i)
        addFile(list, c.files[i], c.indexes[size_t(i)], QString::number(i));
    EXPECT_EQ(filesOf(list), c.expected);
}

// In SortedFallsBackToIndex, "c" finds no greater File and goes to position 0, which leaves the
// list out of order. In SortedCodeUnits, U+1F600 is stored as D83D DE00, and D83D is less than
// FF21, although the code point itself is greater.
INSTANTIATE_TEST_SUITE_P(
    Cases, SongArrayInsert,
    ::testing::Values(
        // Ordinal order: upper case before lower, an equal File after the ones already there.
        InsertCase{"SortedOrdinal", true, {"b", "a", "B", "a"}, {-1, -1, -1, -1}, {"B", "a", "a", "b"}},
        // No greater File: the caller's position applies.
        InsertCase{"SortedFallsBackToIndex", true, {"a", "b", "c"}, {-1, -1, 0}, {"c", "a", "b"}},
        // UTF-16 code units, not code points: U+FF21 sorts after a surrogate pair.
        InsertCase{"SortedCodeUnits", true, {QString::fromUtf8("\uFF21"), QString::fromUtf8("\U0001F600")}, {-1, -1}, {QString::fromUtf8("\U0001F600"), QString::fromUtf8("\uFF21")}},
        InsertCase{"AppendInOrder", false, {"c", "a", "b"}, {-1, -1, -1}, {"c", "a", "b"}},
        InsertCase{"InsertMovesLaterSongsDown", false, {"a", "b", "c", "x"}, {-1, -1, -1, 1}, {"a", "x", "b", "c"}},
        InsertCase{"InsertAtEndPosition", false, {"a", "b", "x"}, {-1, -1, 2}, {"a", "b", "x"}},
        InsertCase{"InsertAtTop", false, {"a", "b", "x"}, {-1, -1, 0}, {"x", "a", "b"}},
        InsertCase{"PositionBeyondEndAppends", false, {"a", "b", "x"}, {-1, -1, 9}, {"a", "b", "x"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SongArray, InsertedSongKeepsAllThirteenFieldsTogether)
{
    clsSongArray list;
    list.AddItem("a", "ta", "ra", "la", "1", "y1", 10, 1, 0, 0, 0, 0, 1, -1);
    list.AddItem("b", "tb", "rb", "lb", "2", "y2", 20, 0, 1, 1, 5, 9, 2, -1);
    // Inserting at 0 moves both earlier songs down. A field left behind by the move would show as
    // a difference from expectedB at position 2.
    list.AddItem("x", "tx", "rx", "lx", "9", "y9", 90, 1, 1, 1, 3, 4, 99, 0);
    const clsItem expectedB{"b", "tb", "rb", "lb", "2", "y2", 20, 0, 1, 1, 5, 9, 2};
    EXPECT_EQ(list.Item(2), expectedB);
    EXPECT_EQ(list.Item(0).Ranking, 99);
    EXPECT_EQ(list.Title(1), "ta");
}

TEST(SongArray, GrowsInStepsOfOneHundredAndClearReleases)
{
    clsSongArray list;
    for (int i = 0; i < 101; ++i)
        addFile(list, QString::number(i));
    // At 101 songs the list is exactly full, so the next one adds room for 100 more.
    EXPECT_EQ(list.capacity(), 101);
    addFile(list, "102nd");
    EXPECT_EQ(list.capacity(), 201);
    // These go in at the top, so growth is also checked while songs are moving. The count goes
    // from 102 to 202, passing 201 on the last insertion, and "102nd" is pushed from position 101
    // to 201.
    for (int i = 0; i < 100; ++i)
        addFile(list, QString::number(i), 0);
    EXPECT_EQ(list.capacity(), 301);
    EXPECT_EQ(list.ListCount(), 202);
    EXPECT_EQ(list.File(201), "102nd");
    list.Clear();
    EXPECT_EQ(list.ListCount(), 0);
    EXPECT_EQ(list.capacity(), 0);
    // Capacity is 0 after Clear, so this insertion has to obtain storage again.
    addFile(list, "again");
    EXPECT_EQ(list.File(0), "again");
}

TEST(SongArray, FieldWritesAndRankingAsText)
{
    clsSongArray list;
    addFile(list, "a");
    list.setTitle(0, "T");
    list.setTime(0, 61);
    list.setTag(0, 1);
    list.setRanking(0, "42");
    EXPECT_EQ(list.Title(0), "T");
    EXPECT_EQ(list.Time(0), 61);
    EXPECT_EQ(list.Tag(0), 1);
    EXPECT_EQ(list.Ranking(0), "42");
    list.setRanking(0, "-3");
    EXPECT_EQ(list.Item(0).Ranking, -3);
    // Text that is no number stores 0; it does not leave the earlier -3 in place.
    list.setRanking(0, "junk");
    EXPECT_EQ(list.Ranking(0), "0");
}

TEST(SongArray, PositionsOutsideTheListAreHarmless)
{
    clsSongArray list;
    addFile(list, "a");
    // Position 1 is one past the only song. Writing there must not append.
    list.setFile(1, "b");
    list.setTime(-1, 5);
    EXPECT_EQ(list.ListCount(), 1);
    EXPECT_EQ(list.File(1), QString());
    EXPECT_EQ(list.Time(-1), 0);
    EXPECT_EQ(list.File(0), "a");
}

}  // namespace
}  // namespace sonelle
