/*
 * Exercises an ordered song list in which each song also has a key that stays with it while its
 * position changes. Most tests build a list with filled, change it, and compare the "file:key"
 * strings from layout with the expected order. layout also looks each key up again, so one
 * comparison covers both directions of the lookup, position to key and key to position. A removed
 * song's key is handed out again, so a key names a song only while that song is in the list.
 */
#include "playlist/cls_array.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace sonelle {
namespace {

clsItem song(const QString& file)
{
    clsItem item;
    item.File = file;
    return item;
}

// "file:key" for every position, in order.
QStringList layout(const clsArray& array)
{
    QStringList out;
    for (int i = 0; i < array.Count(); ++i) {
        out.append(array.Item(i).File + u':' + QString::number(array.keyByIndex(i)));
        // EXPECT_EQ rather than ASSERT_EQ, because a fatal assertion needs a function returning
        // void.
        EXPECT_EQ(array.indexByKey(array.keyByIndex(i)), i) << "tables disagree at " << i;
    }
    return out;
}

clsArray filled(const QStringList& files)
{
    // The list starts empty and each song is appended, so the nth file has both position n and key
    // n, counted from 0. The key numbers expected in the tests depend on this.
    clsArray array;
    for (const QString& f : files)
        array.Add(song(f), -1);
    return array;
}

TEST(KeyedArray, KeysHandedOutInOrderAndFreedKeyReused)
{
    clsArray array = filled({"a", "b", "c"});
    EXPECT_EQ(layout(array), (QStringList{"a:0", "b:1", "c:2"}));
    array.Remove(array.indexByKey(1));
    EXPECT_EQ(array.indexByKey(1), -1);
    EXPECT_EQ(layout(array), (QStringList{"a:0", "c:2"}));
    // The freed key 1 is taken before the unused 3, so "d" is last in position but has key 1. With
    // no freed key left, "e" then gets 3.
    array.Add(song("d"), -1);
    EXPECT_EQ(layout(array), (QStringList{"a:0", "c:2", "d:1"}));
    array.Add(song("e"), -1);
    EXPECT_EQ(array.keyByIndex(3), 3);
    // The last key freed is the first handed out again.
    array.Remove(0);
    // The first removal moved "c" to position 0, so the keys freed are 0 and then 2, and "f" gets
    // 2.
    array.Remove(0);
    array.Add(song("f"), -1);
    EXPECT_EQ(array.keyByIndex(array.Count() - 1), 2);
}

TEST(KeyedArray, AddBeforeAPositionMovesTheRestUp)
{
    clsArray array = filled({"a", "b", "c"});
    // "x" gets the next new key, 3. "b" and "c" move to positions 2 and 3 but keep keys 1 and 2.
    array.Add(song("x"), 1);
    EXPECT_EQ(layout(array), (QStringList{"a:0", "x:3", "b:1", "c:2"}));
    array.Add(song("y"), 0);
    EXPECT_EQ(layout(array), (QStringList{"y:4", "a:0", "x:3", "b:1", "c:2"}));
    array.Add(song("z"), array.Count());  // outside 0 .. Count - 1: appends
    array.Add(song("w"), -7);
    EXPECT_EQ(array.Item(5).File, "z");
    EXPECT_EQ(array.Item(6).File, "w");
}

// key1 names the song that moves and key2 the song it is dropped on. Both are keys, equal to
// positions here only because the list is freshly filled.
struct SortCase {
    const char* name;
    int key1;
    int key2;
    QStringList expected;
    friend void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }
};

class KeyedArraySort : public ::testing::TestWithParam<SortCase> {};

TEST_P(KeyedArraySort, MovesOneSong)
{
    const SortCase& c = GetParam();
    clsArray array = filled({"a", "b", "c", "d", "e"});
    // For 1 and 3, "b" takes the position of "d", and "c" and "d" each move up one.
    array.Sort(c.key1, c.key2);
    EXPECT_EQ(layout(array), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyedArraySort,
    ::testing::Values(
        // Onto a key further down: lands after it.
        SortCase{"DownLandsAfter", 1, 3, {"a:0", "c:2", "d:3", "b:1", "e:4"}},
        SortCase{"DownToLast", 0, 4, {"b:1", "c:2", "d:3", "e:4", "a:0"}},
        // Onto a key further up: lands before it.
        SortCase{"UpLandsBefore", 3, 1, {"a:0", "d:3", "b:1", "c:2", "e:4"}},
        SortCase{"UpToFirst", 4, 0, {"e:4", "a:0", "b:1", "c:2", "d:3"}},
        SortCase{"SameKey", 2, 2, {"a:0", "b:1", "c:2", "d:3", "e:4"}},
        SortCase{"UnknownKey", 2, 9, {"a:0", "b:1", "c:2", "d:3", "e:4"}},
        SortCase{"KeyOutOfRange", -1, 65536, {"a:0", "b:1", "c:2", "d:3", "e:4"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyedArray, ExchangeSwapsSongsAndKeys)
{
    clsArray array = filled({"a", "b", "c"});
    // Exchange takes positions, where Sort takes keys. The keys travel with their songs.
    array.Exchange(0, 2);
    EXPECT_EQ(layout(array), (QStringList{"c:2", "b:1", "a:0"}));
    array.Exchange(1, 1);
    array.Exchange(0, 3);  // outside: ignored
    EXPECT_EQ(layout(array), (QStringList{"c:2", "b:1", "a:0"}));
}

TEST(KeyedArray, LookupsOutsideTheirRangesGiveMinusOne)
{
    clsArray array = filled({"a", "b"});
    struct Case {
        int keyByIndexOf;
        int indexByKeyOf;
    };
    // With two songs, 2 is the first position past the end and also a key not yet handed out.
    // 65536 is one past the largest key.
    for (const Case c : {Case{2, 65536}, Case{-1, -1}, Case{100, 2}, Case{65536, 70000}}) {
        EXPECT_EQ(array.keyByIndex(c.keyByIndexOf), -1) << c.keyByIndexOf;
        EXPECT_EQ(array.indexByKey(c.indexByKeyOf), -1) << c.indexByKeyOf;
    }
    EXPECT_EQ(array.Item(5).File, QString());
}

TEST(KeyedArray, HoldsAtMost65536Songs)
{
    clsArray array;
    for (int i = 0; i < clsArray::kMaxCount; ++i)
        array.Add(song(QString::number(i)), -1);
    ASSERT_EQ(array.Count(), 65536);
    array.Add(song("extra"), -1);
    // A full list must refuse an insertion as well as an append. Item(0) still being "0" shows
    // that nothing was shifted before the refusal.
    array.Add(song("extra"), 0);
    EXPECT_EQ(array.Count(), 65536);
    EXPECT_EQ(array.Item(0).File, "0");
    EXPECT_EQ(array.Item(65535).File, "65535");
    EXPECT_EQ(array.keyByIndex(65535), 65535);
    EXPECT_EQ(array.indexByKey(65535), 65535);
    // A freed place can be filled again, under the freed key.
    array.Remove(10);
    array.Add(song("again"), 0);
    EXPECT_EQ(array.keyByIndex(0), 10);
    EXPECT_EQ(array.Count(), 65536);
}

TEST(KeyedArray, ReorderingRoundTripFindsNotedSongs)
{
    // The way a playlist is reordered: keys equal the old positions, then the new
    // positions of noted songs come from indexByKey.
    clsArray array = filled({"s0", "s1", "s2", "s3", "s4"});
    const int playingKey = 3;
    array.Remove(array.indexByKey(1));
    array.Sort(4, 0);
    EXPECT_EQ(layout(array), (QStringList{"s4:4", "s0:0", "s2:2", "s3:3"}));
    // Removing "s1" moves "s3" from position 3 to 2, and putting "s4" on top moves it back to 3.
    EXPECT_EQ(array.indexByKey(playingKey), 3);
}

}  // namespace
}  // namespace sonelle
