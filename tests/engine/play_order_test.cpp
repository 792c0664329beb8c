/*
 * Checks which row comes next and what the step does to the list. StepSelection selects the row it
 * returns. A sequential step counts from the playing row, wraps at both ends and moves the playing
 * mark along, while a random step leaves the mark for the caller to set. The shuffle order and the
 * stream address check are tested without a list.
 */
#include "engine/play_order.h"
#include "playlist/playlist_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

using namespace sonelle;
using namespace sonelle::engine;

namespace {

// Titles and paths are numbered from 0, so each row is distinct. With 0 rows the list stays empty.
void fillRows(PlaylistModel& list, int rows)
{
    for (int i = 0; i < rows; ++i)
        list.AddFile(QStringLiteral("/m/%1.mp3").arg(i), QStringLiteral("t%1").arg(i), {}, {}, {}, {}, 0, 0, 0, 0, 0, 0, 0);
}

// A playing value of -1 means that no row is marked as playing.
struct StepCase {
    int rows;
    int playing;
    bool backwards;
    int expected;
};

class SequentialSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(SequentialSteps, WrapAndMark)
{
    const StepCase c = GetParam();
    PlaylistModel list;
    fillRows(list, c.rows);
    list.setPlaying(c.playing);
    // The selection starts on a row other than the expected one: row 0 when 4 is expected,
    // otherwise the last row. Only a one-row list has no other row to use. With row 2 playing and
    // row 4 selected, next must give 3, so the selection does not count.
    list.selectOnly(c.rows - 1 == c.expected ? 0 : c.rows - 1);  // an old selection goes
    PlayOrder order;
    EXPECT_EQ(order.StepSelection(list, c.backwards, kLoopDown), c.expected);
    EXPECT_EQ(list.playing(), c.expected);
    EXPECT_EQ(list.selectedRows(), std::vector<int>{c.expected});
    EXPECT_EQ(list.focusedRow(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(PlayOrder, SequentialSteps,
                         ::testing::Values(StepCase{5, 4, false, 0},   // next on the last row
                                           StepCase{5, 0, true, 4},    // previous on the first
                                           StepCase{5, -1, true, 4},   // previous with none playing
                                           StepCase{5, -1, false, 0},  // next with none playing
                                           StepCase{5, 2, false, 3}, StepCase{5, 2, true, 1},
                                           StepCase{1, 0, false, 0}, StepCase{1, 0, true, 0}),
                         [](const auto& info) {
                             // googletest allows no minus sign in these names, so -1 is written as
                             // None, as in "PreviousOf5RowsFromNone".
                             const StepCase& c = info.param;
                             return std::string(c.backwards ? "Previous" : "Next") + "Of" + std::to_string(c.rows)
                                    + "RowsFrom" + (c.playing < 0 ? std::string("None") : std::to_string(c.playing));
                         });

TEST(PlayOrder, EmptyListDoesNothing)
{
    PlaylistModel list;
    PlayOrder order;
    // An empty list gives -1 in either direction, in shuffle mode as well.
    EXPECT_EQ(order.StepSelection(list, false, kShuffle), -1);
    EXPECT_EQ(order.StepSelection(list, true, kLoopOff), -1);
}

TEST(PlayOrder, ShuffleOrderIsAPermutation)
{
    PlayOrder order;
    // Both bounds belong to the range, so 3 to 12 gives ten entries. Once sorted they must be 3, 4
    // and so on up to 12, which rules out duplicates and gaps.
    order.BuildShuffleOrder(3, 12);
    ASSERT_EQ(order.ShuffleOrder.size(), 10u);
    std::vector<int> sorted(order.ShuffleOrder.begin(), order.ShuffleOrder.end());
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(sorted[std::size_t(i)], 3 + i);
    // Equal bounds still give one entry.
    order.BuildShuffleOrder(0, 0);
    EXPECT_EQ(order.ShuffleOrder, std::vector<std::int32_t>{0});
}

TEST(PlayOrder, RandomPicksReachEveryRowAndLeaveTheMark)
{
    PlaylistModel list;
    fillRows(list, 6);
    list.setPlaying(2);
    PlayOrder order;
    std::set<int> seen;
    // If the picks are roughly even, the chance of missing one of six rows in 400 tries is
    // negligible, so the final count does not fail by bad luck.
    for (int i = 0; i < 400; ++i) {
        // Mode 5 makes a backwards step random too.
        const int row = order.StepSelection(list, true, kShuffle);
        ASSERT_GE(row, 0);
        ASSERT_LT(row, 6);
        seen.insert(row);
        // The mark stays on row 2 through all the picks, although the selection moves.
        EXPECT_EQ(list.playing(), 2);
        EXPECT_EQ(list.selectedRows(), std::vector<int>{row});
    }
    EXPECT_EQ(seen.size(), 6u);
}

TEST(PlayOrder, AfterARandomStepTheNextIsSequentialAgain)
{
    PlaylistModel list;
    fillRows(list, 6);
    list.setPlaying(1);
    PlayOrder order;
    // Makes the step random even though the mode passed in is a sequential one.
    order.RandomStep = true;
    const int picked = order.StepSelection(list, false, kLoopDown);
    // The random step did not move the mark, so it is set here; otherwise the next step would
    // count from row 1.
    list.setPlaying(picked);  // the row that then plays
    order.RandomStep = false;
    // From the last row, 5, the step wraps to 0.
    EXPECT_EQ(order.StepSelection(list, false, kLoopDown), picked == 5 ? 0 : picked + 1);
}

TEST(PlayOrder, StreamAddresses)
{
    // The scheme is matched at the start of the text and in any mix of cases.
    for (const char* address : {"http://radio/x", "HTTP://R", "https://r/s", "mms://host/a", "MmS://h", "hTtPs://x"})
        EXPECT_TRUE(IsStreamAddress(QString::fromUtf8(address))) << address;
    // None of these begins with a full stream scheme: "http" comes later in a path, the text is
    // too short or empty, or the scheme is another one.
    for (const char* path : {"/music/http.mp3", "htt", "", "C:\\http", "ftp://x", "mm"})
        EXPECT_FALSE(IsStreamAddress(QString::fromUtf8(path))) << path;
}

}  // namespace
