// Choosing a folder of 20,000 audio files in folder mode, to the filled file list: the
// listing on its worker, the songs into the folder list, the list view's rows. The
// folder is generated (mixed playable and other extensions), read once to warm the
// cache, then chosen again and again. Target: below 200 ms a choice on a warm cache.
//
//   build/bench/folder_list_bench [--benchmark_min_time=2]

#include "audio/library.h"
#include "engine/player.h"
#include "folders/folder_listing.h"
#include "playlist/playlist_model.h"
#include "ui/folder/folder_room.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace sonelle;

constexpr int kAudioFiles = 20000;
constexpr int kOtherFiles = 500;  // covers, cue sheets, text
const QString kPatterns = QStringLiteral("*.mp3;*.mp2;*.mp1;*.ogg;*.wav;*.aif;*.aiff;*.flac;*.wma;*.ape;*.mpc");

bool makeFolder(const QString& folder)
{
    const QByteArray base = QFile::encodeName(folder);
    const char* audio[] = {"mp3", "ogg", "flac", "wav"};
    for (int i = 0; i < kAudioFiles + kOtherFiles; ++i) {
        char name[64];
        if (i < kAudioFiles)
            std::snprintf(name, sizeof name, "/%05d Track of the album.%s", (i * 7919) % kAudioFiles, audio[i % 4]);
        else
            std::snprintf(name, sizeof name, "/note %03d.txt", i - kAudioFiles);
        const int fd = open((base + name).constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        if (fd < 0)
            return false;
        close(fd);
    }
    return true;
}

struct Rig {
    Rig()
    {
        audio::LibraryOptions options;
        options.output = "null";
        options.manualClock = true;
        options.useEnvironment = false;
        library = std::make_unique<audio::Library>(options);
        player = std::make_unique<engine::Player>(*library, engine::PlayerSettings{});
        window.resize(700, 500);
        treeHost = new QWidget(&window);
        treeHost->setGeometry(0, 0, 250, 500);
        listHost = new QWidget(&window);
        listHost->setGeometry(254, 0, 440, 500);
        window.show();
        room = std::make_unique<FolderRoom>(treeHost, listHost, *player, kPatterns);
    }
    ~Rig()
    {
        room.reset();
        player.reset();
    }

    // Chooses the folder and waits for its list; the seconds it took.
    double choose(const QString& folder)
    {
        QEventLoop loop;
        int rows = 0;
        const auto connection = QObject::connect(room.get(), &FolderRoom::listed, [&](const QString&, int listed) {
            rows = listed;
            loop.quit();
        });
        QElapsedTimer clock;
        clock.start();
        room->TreeView_ChangeAfter(folder);
        loop.exec();
        // The view's rows are announced too, as the window would paint them next.
        QCoreApplication::processEvents();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        QObject::disconnect(connection);
        if (rows != kAudioFiles)
            std::fprintf(stderr, "listed %d rows instead of %d\n", rows, kAudioFiles);
        return seconds;
    }

    std::unique_ptr<audio::Library> library;
    std::unique_ptr<engine::Player> player;
    QWidget window;
    QWidget* treeHost;
    QWidget* listHost;
    std::unique_ptr<FolderRoom> room;
};

QString g_folder;
Rig* g_rig = nullptr;

void BM_ChooseFolderOf20000Files(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(g_rig->choose(g_folder));
    state.counters["rows"] = double(g_rig->room->FolderSongs().ListCount());
}
BENCHMARK(BM_ChooseFolderOf20000Files)->UseManualTime()->Unit(benchmark::kMillisecond);

// The worker's part alone: the search and the song records.
void BM_ListFolderSongs(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(listFolderSongs(g_folder, kPatterns));
}
BENCHMARK(BM_ListFolderSongs)->Unit(benchmark::kMillisecond);

// The window's part alone: the songs into the folder list and its view.
void BM_FillTheList(benchmark::State& state)
{
    const std::vector<clsItem> songs = listFolderSongs(g_folder, kPatterns);
    PlaylistModel& list = g_rig->room->FolderSongs();
    for (auto _ : state) {
        list.ClearFile();
        list.reserve(int(songs.size()));
        list.appendSongs(songs);
        list.selectOnly(0);
        list.setPlaying(0);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_FillTheList)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid() || !makeFolder(dir.path())) {
        std::fputs("cannot make the folder\n", stderr);
        return 1;
    }
    g_folder = dir.path() + u'/';
    Rig rig;
    g_rig = &rig;
    rig.choose(g_folder);  // warms the cache

    std::vector<double> runs;
    for (int i = 0; i < 7; ++i)
        runs.push_back(rig.choose(g_folder));
    std::sort(runs.begin(), runs.end());
    std::printf("choosing a folder of %d audio files (+%d others) to the filled list: median %.1f ms, "
                "best %.1f ms, worst %.1f ms (target < 200 ms)\n",
                kAudioFiles, kOtherFiles, runs[runs.size() / 2] * 1e3, runs.front() * 1e3, runs.back() * 1e3);
    benchmark::RunSpecifiedBenchmarks();
    g_rig = nullptr;
    return 0;
}
