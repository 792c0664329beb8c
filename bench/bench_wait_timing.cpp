// The precise timing figures that the unit tests only bound loosely (they run in parallel
// on loaded machines): how long a short WaitPumping from a given start really lasts, and
// how far a window timer's reported seconds are from a clock read in the same tick.
// Targets on an idle machine: the 30 ms wait ends before 100 ms (it is one slice of its
// own length, not a whole 100 ms slice); the timer's seconds are within 3 ms of the clock.
//
//   build/bench/bench_wait_timing [--benchmark_min_time=2]

#include "core/wait_pumping.h"
#include "ui/controls/cls_timer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

namespace {

using namespace sonelle;

void BM_ShortWaitFromAGivenStart(benchmark::State& state)
{
    double longestMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        WaitPumping(30, tickCount30());
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        longestMs = std::max(longestMs, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["longest_ms"] = longestMs;
    state.counters["target_ms"] = 100;
}
BENCHMARK(BM_ShortWaitFromAGivenStart)->UseManualTime()->Unit(benchmark::kMillisecond);

// Ten ticks of a 20 ms timer per iteration; the largest gap between its seconds and the
// seconds of a clock started at its first tick.
void BM_TimerTickSkew(benchmark::State& state)
{
    double worstMs = 0;
    for (auto _ : state) {
        clsTimer timer;
        QElapsedTimer sinceFirst;
        int ticks = 0;
        QObject::connect(&timer, &clsTimer::Timer, [&](double seconds) {
            if (!sinceFirst.isValid())
                sinceFirst.start();
            worstMs = std::max(worstMs, std::abs(seconds - double(sinceFirst.nsecsElapsed()) / 1e9) * 1000);
            ++ticks;
        });
        timer.setInterval(20);
        QElapsedTimer limit;
        limit.start();
        while (ticks < 10 && limit.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    state.counters["worst_skew_ms"] = worstMs;
    state.counters["target_ms"] = 3;
}
BENCHMARK(BM_TimerTickSkew)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
