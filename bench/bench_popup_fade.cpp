// How long the song popup's fades and its stay really take on the window thread's
// timers (the unit tests step a manual clock instead). Targets on an idle machine: the
// fade in reaches full opacity 210 ms after the song starts (within 30 ms), and the
// popup is gone 4,180 ms after it (within 60 ms), while the thread stays free: the
// longest gap between two runs of a 10 ms timer meanwhile stays under 40 ms.
//
//   build/bench/bench_popup_fade [--benchmark_min_time=10]

#include "engine/timeline.h"
#include "ui/popup/frm_song_info.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace {

using namespace sonelle;

void BM_PopupFadeInStayFadeOut(benchmark::State& state)
{
    engine::QtTimeline timeline;
    frmSongInfo popup(timeline);
    popup.Form_Load();
    double fadeInMs = 0;
    double goneMs = 0;
    double longestGapMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        QTimer beat;  // also the context of this round's connections
        bool faded = false;
        QObject::connect(&popup, &frmSongInfo::fadedOut, &beat, [&faded] { faded = true; });
        qint64 lastBeat = 0;
        QObject::connect(&beat, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            longestGapMs = std::max(longestGapMs, double(now - lastBeat));
            lastBeat = now;
        });
        clock.start();
        popup.FormTime(QStringLiteral("歌名\r\n歌手\r\n專輯"));
        beat.start(10);
        double fullAt = -1;
        while (!faded && clock.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            if (fullAt < 0 && popup.alpha() == 255)
                fullAt = double(clock.nsecsElapsed()) / 1e6;
        }
        const double total = double(clock.nsecsElapsed()) / 1e6;
        fadeInMs = std::max(fadeInMs, fullAt);
        goneMs = std::max(goneMs, total);
        state.SetIterationTime(total / 1000.0);
    }
    state.counters["fade_in_ms"] = fadeInMs;
    state.counters["fade_in_target_ms"] = 210;
    state.counters["gone_ms"] = goneMs;
    state.counters["gone_target_ms"] = 4180;
    state.counters["longest_gap_ms"] = longestGapMs;
}
BENCHMARK(BM_PopupFadeInStayFadeOut)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
