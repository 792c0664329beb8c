// The recursive file search against `find DIR -type f` on the same generated tree:
// 100,000 files in 2,000 folders (40 top folders of 49 subfolders each, 50 files in
// every folder). Both run once to warm the cache, then 5 times each, interleaved; the
// medians and their ratio are printed. Target: the search at most 1.5 times `find`.
// Google Benchmark figures for the search alone follow.
//
//   build/bench/bench_find_files [--benchmark_min_time=2]

#include "core/file_find.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves the declaration of environ to the program. runFind hands it to posix_spawnp so that
// find runs in this process's environment.
extern char** environ;

namespace {

using sonelle::findFilePaths;

constexpr int kTopFolders = 40;
constexpr int kSubFolders = 49;
constexpr int kFilesPerFolder = 50;
// fillFolder picks from these with i % 5, so that number has to change together with the list. The
// names ending in jpg match nothing in kPatterns: 40 of the 50 names in each folder fit the
// patterns.
constexpr const char* kExtensions[] = {"mp3", "ogg", "flac", "wav", "jpg"};
// A filter like the supported patterns of the player.
constexpr char kPatterns[] = "*.mp3;*.mp2;*.mp1;*.ogg;*.wav;*.aif;*.aiff;*.flac;*.wma;*.ape;*.mpc";

// The registered benchmarks receive only their State, so the root reaches them through this
// variable. main sets it before they run.
QString g_root;

// Makes one folder and its empty files, and stops at the first failure. The parent has to exist
// already, because mkdir makes a single level, and a folder that is already there counts as a
// failure.
bool fillFolder(const QByteArray& folder, int folderNumber)
{
    if (mkdir(folder.constData(), 0755) != 0)
        return false;
    for (int i = 0; i < kFilesPerFolder; ++i) {
        char name[64];
        // The numbers count down, so the files are created against their name order: folder 3
        // starts with "/Track 50 of 0003.mp3" and ends with "/Track 01 of 0003.jpg".
        std::snprintf(name, sizeof name, "/Track %02d of %04d.%s", kFilesPerFolder - i, folderNumber,
                      kExtensions[i % 5]);
        const int fd = open((folder + name).constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        if (fd < 0)
            return false;
        close(fd);
    }
    return true;
}

// The folder number runs on through both levels, from 0 to 1999, which fits the four digits of the
// file names.
bool makeTree(const QString& root)
{
    const QByteArray base = QFile::encodeName(root);
    int folderNumber = 0;
    for (int t = 0; t < kTopFolders; ++t) {
        const QByteArray top = base + "/Artist " + QByteArray::number(kTopFolders - t);
        // The top folder comes first, since its subfolders cannot be made without it.
        if (!fillFolder(top, folderNumber++))
            return false;
        for (int s = 0; s < kSubFolders; ++s) {
            if (!fillFolder(top + "/album " + QByteArray::number(s), folderNumber++))
                return false;
        }
    }
    return true;
}

double secondsOf(auto&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// `find ROOT -type f` with its output thrown away: the fastest form of the listing.
bool runFind(const QString& root)
{
    // argv points into this array's buffer, so it has to live until the spawn is done.
    const QByteArray dir = QFile::encodeName(root);
    char findName[] = "find";
    char typeOption[] = "-type";
    char typeValue[] = "f";
    char* argv[] = {findName, const_cast<char*>(dir.constData()), typeOption, typeValue, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Applies to the child alone; this process keeps its own stdout for the report.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "find", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    int status = 0;
    // Waiting puts the whole run of find inside the measured time, not just its start, and reaps
    // the child.
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Sorts its own copy, so the caller's vector keeps its order. Five values give index 2, the middle
// one; an even count would give the upper of the two middle ones. The vector must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void compareWithFind(const QString& root)
{
    const QString folder = root + u'/';
    qsizetype found = findFilePaths(folder, true, "*.*", true).size();
    // The warm-up run also shows whether find can be started at all; without it there is nothing
    // to compare and no report.
    if (!runFind(root)) {
        std::printf("find could not run\n");
        return;
    }
    std::vector<double> ours;
    std::vector<double> theirs;
    std::vector<double> patterns;
    // Taking turns spreads a slow change in the machine's load over all three series instead of
    // letting it fall on one.
    for (int run = 0; run < 5; ++run) {
        ours.push_back(secondsOf([&] { found = findFilePaths(folder, true, "*.*", true).size(); }));
        theirs.push_back(secondsOf([&] { runFind(root); }));
        patterns.push_back(secondsOf([&] { findFilePaths(folder, true, kPatterns, false); }));
    }
    const double oursMs = median(ours) * 1000;
    const double theirsMs = median(theirs) * 1000;
    std::printf("tree: %d files in %d folders; FindFiles found %lld\n",
                kTopFolders * (kSubFolders + 1) * kFilesPerFolder, kTopFolders * (kSubFolders + 1),
                static_cast<long long>(found));
    std::printf("median of 5: FindFiles recursive *.* %.1f ms, find -type f %.1f ms, ratio %.2f (target <= 1.50: %s)\n",
                oursMs, theirsMs, oursMs / theirsMs, oursMs <= 1.5 * theirsMs ? "met" : "MISSED");
    std::printf("median of 5: FindFiles recursive, extension mode with the supported patterns %.1f ms\n",
                median(patterns) * 1000);
    // Brings the report out before the long benchmark runs, even when stdout is a pipe or a file.
    std::fflush(stdout);
}

void BM_FindFilesRecursive(benchmark::State& state)
{
    const QString folder = g_root + u'/';
    for (auto _ : state)
        benchmark::DoNotOptimize(findFilePaths(folder, true, "*.*", true));
}
BENCHMARK(BM_FindFilesRecursive)->Unit(benchmark::kMillisecond);

// The last argument is true here but false in the pattern runs of compareWithFind, so the two
// figures do not come from the same call.
void BM_FindFilesPatterns(benchmark::State& state)
{
    const QString folder = g_root + u'/';
    for (auto _ : state)
        benchmark::DoNotOptimize(findFilePaths(folder, true, kPatterns, true));
}
BENCHMARK(BM_FindFilesPatterns)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // The destructor removes the tree when main returns, also after a failed build, so this object
    // has to outlive the benchmarks.
    QTemporaryDir dir;
    if (!dir.isValid() || !makeTree(dir.path())) {
        std::fprintf(stderr, "bench_find_files: cannot build the tree in %s\n", qPrintable(dir.path()));
        return 1;
    }
    g_root = dir.path();
    compareWithFind(g_root);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
