#include "core/wait_pumping.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

using namespace sonelle;

// The bounds here are generous for a loaded machine running the suite in parallel: a wait
// never ends early, and ends long before a lost wake-up would show. The precise figures
// are measured by bench/bench_wait_timing.

namespace {

// Waits while a 10 ms timer counts its ticks; returns the elapsed time and the ticks.
std::pair<qint64, int> timedWait(int ms, std::int64_t start)
{
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(10);
    QElapsedTimer clock;
    clock.start();
    WaitPumping(ms, start);
    return {clock.elapsed(), ticks};
}

}  // namespace

TEST(WaitPumping, ShortWaitFromNowTakesAWholeSlice)
{
    const auto [elapsed, ticks] = timedWait(50, -1);
    EXPECT_GE(elapsed, 99);  // the tick count and this clock round apart by up to 1 ms
    EXPECT_LT(elapsed, 1000);
    EXPECT_GT(ticks, 0);  // events were handled during the wait
}

TEST(WaitPumping, LongWaitKeepsHandlingEvents)
{
    const auto [elapsed, ticks] = timedWait(500, -1);
    EXPECT_GE(elapsed, 499);
    EXPECT_LT(elapsed, 1500);
    EXPECT_GT(ticks, 2);  // again and again, not once at the end
}

TEST(WaitPumping, ShortWaitFromAGivenStartIsOneSlice)
{
    const auto [elapsed, ticks] = timedWait(30, tickCount30());
    EXPECT_GE(elapsed, 29);
    EXPECT_LT(elapsed, 1000);  // 30 ms against a whole 100 ms slice: bench_wait_timing
}

TEST(WaitPumping, CountsFromAnEarlierStart)
{
    const std::int64_t start = tickCount30();
    QElapsedTimer clock;
    clock.start();
    WaitSlice(200);
    WaitPumping(300, start);  // 100 ms left after the first slice of 100
    EXPECT_GE(clock.elapsed(), 299);
    EXPECT_LT(clock.elapsed(), 1000);
}
