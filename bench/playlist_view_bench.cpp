// The playlist room with long lists, on the window thread as the player runs it:
//  - adding a 50,000-entry M3U through AddPaths, from the call to the songs in the view
//    (the list read on the worker, the rows appended in one go); target below 1 s;
//  - scrolling a 100,000-song list from top to bottom, page by page, with every song's
//    tags unread (each drawn row asks the tag reader); the longest frame (scroll, paint
//    and the reader's bookkeeping) must stay below 50 ms.
//
//   QT_QPA_PLATFORM=offscreen build/bench/playlist_view_bench [--benchmark_repetitions=5]

#include "audio/library.h"
#include "engine/player.h"
#include "engine/timeline.h"
#include "playlist/playlist_collection.h"
#include "ui/playlist/playlist_room.h"
#include "ui/playlist/playlist_view.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace {

using namespace sonelle;

constexpr int kM3uEntries = 50000;
constexpr int kScrollSongs = 100000;

// The playlist mode in a shown window, on a silent player.
struct Room {
    Room()
    {
        window.resize(820, 700);
        names = new QWidget(&window);
        names->setGeometry(0, 0, 150, 700);
        view = new QWidget(&window);
        view->setGeometry(160, 0, 660, 700);
        window.show();
        library = std::make_unique<audio::Library>(
            audio::LibraryOptions{.output = "null", .manualClock = true, .useEnvironment = false});
        player = std::make_unique<engine::Player>(*library, engine::PlayerSettings{}, &timeline);
        room = std::make_unique<PlaylistRoom>(names, view, playlists, *player);
        AddOptions options;
        options.import.supportedExtensions = QStringLiteral(".MP3.");
        options.supportedPatterns = QStringLiteral("*.mp3");
        room->setAddOptions(options, {});
        QCoreApplication::processEvents();
    }
    ~Room()
    {
        room.reset();
        player.reset();
        library.reset();
    }

    QWidget window;
    QWidget* names;
    QWidget* view;
    engine::ManualTimeline timeline;
    std::unique_ptr<audio::Library> library;
    std::unique_ptr<engine::Player> player;
    PlaylistCollection playlists;
    std::unique_ptr<PlaylistRoom> room;
};

// 50,000 entries naming 50,000 existing (empty) files in 50 folders.
const QString& bigM3u()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        QByteArray text = "#EXTM3U\r\n";
        for (int folder = 0; folder < 50; ++folder) {
            const QString name = QStringLiteral("歌手 %1").arg(folder);
            QDir(dir.path()).mkpath(name);
            for (int i = 0; i < kM3uEntries / 50; ++i) {
                const QString entry = name + QStringLiteral("/%1 - 歌.mp3").arg(i, 4, 10, QLatin1Char('0'));
                QFile(dir.filePath(entry)).open(QIODevice::WriteOnly);
                text += "#EXTINF:200,x\r\n" + entry.toUtf8() + "\r\n";
            }
        }
        QFile list(dir.filePath(QStringLiteral("big.m3u")));
        list.open(QIODevice::WriteOnly);
        list.write(text);
        return list.fileName();
    }();
    return path;
}

void BM_AddM3uOf50000Entries(benchmark::State& state)
{
    const QString list = bigM3u();
    Room room;
    double longestMs = 0;
    for (auto _ : state) {
        room.playlists.Active()->ClearFile();
        QCoreApplication::processEvents();
        int added = -1;
        const auto connection = QObject::connect(room.room.get(), &PlaylistRoom::added, [&](int count) { added = count; });
        QElapsedTimer clock;
        clock.start();
        room.room->AddPaths({list});
        while (added < 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        QCoreApplication::processEvents();  // the rows drawn
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        QObject::disconnect(connection);
        if (added != kM3uEntries || room.room->view().list().ListCount() != kM3uEntries) {
            state.SkipWithError("the list did not add every entry");
            break;
        }
        longestMs = std::max(longestMs, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["longest_ms"] = longestMs;
    state.counters["target_ms"] = 1000;
}
BENCHMARK(BM_AddM3uOf50000Entries)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScrollUnreadListTopToBottom(benchmark::State& state)
{
    Room room;
    PlaylistModel& songs = *room.playlists.Active();
    std::vector<clsItem> many;
    many.reserve(kScrollSongs);
    for (int i = 0; i < kScrollSongs; ++i) {
        clsItem song;
        song.File = QStringLiteral("/nowhere/歌手 %1/%2 - 歌.mp3").arg(i / 1000).arg(i);
        many.push_back(song);
    }
    songs.appendSongs(std::move(many));
    QCoreApplication::processEvents();
    QTableView* table = room.room->view().list().hwnd();
    QScrollBar* bar = table->verticalScrollBar();
    const int page = std::max(1, room.room->view().list().ItemCountPage());
    double longestMs = 0;
    int frames = 0;
    for (auto _ : state) {
        bar->setValue(0);
        QCoreApplication::processEvents();
        QElapsedTimer whole;
        whole.start();
        for (int top = 0; top <= bar->maximum(); top += page) {
            QElapsedTimer frame;
            frame.start();
            bar->setValue(top);
            table->viewport()->repaint();
            QCoreApplication::processEvents();  // and the tag reader's answers so far
            longestMs = std::max(longestMs, double(frame.nsecsElapsed()) / 1e6);
            ++frames;
        }
        state.SetIterationTime(double(whole.nsecsElapsed()) / 1e9);
    }
    state.counters["frames"] = frames;
    state.counters["longest_frame_ms"] = longestMs;
    state.counters["target_ms"] = 50;
}
BENCHMARK(BM_ScrollUnreadListTopToBottom)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
