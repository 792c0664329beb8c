// Store files and M3U import at the size of a large collection: 100,000 songs with
// Chinese texts and long paths. Reports songs per second of wall-clock time (saving
// includes the write to disk and its sync); measure with
//   build/bench/playlist_store_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only
// and the peak memory of the whole run with /usr/bin/time -v.

#include "playlist/playlist_import.h"
#include "playlist/playlist_model.h"
#include "playlist/store_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <optional>

using namespace sonelle;

namespace {

// The M3U has far more entries than files: 10 * 100 = 1,000 files, each named by 100 of the
// 100,000 entries.
constexpr int kSongs = 100000;
constexpr int kFolders = 10;
constexpr int kFilesPerFolder = 100;

// The index expressions in collection() use 7 for this array and 10 for kWords, so the lengths and
// those numbers have to change together.
const char16_t* const kArtists[] = {u"周杰倫", u"王菲", u"五月天", u"蔡依林", u"陳奕迅", u"Beyond", u"鄧麗君"};
const char16_t* const kWords[] = {u"七里香", u"夜曲", u"晴天", u"稻香", u"紅豆", u"倔強", u"月亮代表我的心",
                                  u"海闊天空", u"Love Song", u"說好的幸福呢"};

// A list like one built from a large music folder: tagged songs with long paths, a few
// streams and CUE segments.
const PlaylistModel& collection()
{
    // Built once, at the first call. The benchmarks get the list, or the files made from it,
    // before their loops, so building it is not timed.
    static const PlaylistModel& playlist = *[] {
        auto* owned = new PlaylistModel;  // lives as long as the benchmark process
        PlaylistModel& list = *owned;
        list.setTitle(QStringLiteral("全部音樂"));
        list.reserve(kSongs);
        for (int i = 0; i < kSongs; ++i) {
            const QString artist = QString::fromUtf16(kArtists[i % 7]);
            // The last digit of i picks the first word, the tens digit the second and the hundreds
            // digit the album. Song 123 is "稻香 晴天" on the album "夜曲 (Deluxe Edition)", of 1983,
            // track 4/12.
            const QString title = QString::fromUtf16(kWords[i % 10]) + u' ' + QString::fromUtf16(kWords[(i / 10) % 10]);
            const QString album = QString::fromUtf16(kWords[(i / 100) % 10]) + QStringLiteral(" (Deluxe Edition)");
            const QString year = QString::number(1980 + i % 40);
            const QString track = QString::number(i % 12 + 1) + QStringLiteral("/12");
            // Gives 200 streams, whose address also serves as the second text. They leave the loop
            // here, before a file path is made.
            if (i % 500 == 0) {
                const QString address = QStringLiteral("http://radio.example.com:8000/stream/%1").arg(i);
                list.AddFile(clsItem{address, address, "", "", "", "", 0, 1, 1, 0, 0, 0, 0});
                continue;
            }
            // The first arg call fills %1 to %5 in one pass, and the second puts i into the
            // remaining %6, which makes each path different. The track is cut before its slash,
            // since "4/12" would otherwise add a folder level.
            const QString file = QStringLiteral("/home/使用者/音樂/%1/%2 - %3/%4 - %5 [%6].flac")
                                     .arg(artist, year, album, track.left(track.indexOf(u'/')), title)
                                     .arg(i);
            // Every 50th song, less the multiples of 500 already added as streams: 1,800 segments,
            // each with the bounds 100 and 300.
            const bool cue = i % 50 == 0;
            list.AddFile(clsItem{file, title, artist, album, track, year, 180 + i % 240, 1, 0, cue ? 1 : 0,
                                 cue ? 100 : 0, cue ? 300 : 0, i % 7});
        }
        list.setPlaying(kSongs / 2);
        return owned;
    }();
    return playlist;
}

// Made at first use, shared by all the benchmarks and removed with its files at normal process
// exit.
const QTemporaryDir& workFolder()
{
    static const QTemporaryDir dir;
    return dir;
}

// Saves the collection once, at the first call. The load benchmark reads this file, while the save
// benchmark writes PlayList1.snl, so neither disturbs the other.
QString storePath()
{
    static const QString path = [] {
        const QString p = workFolder().filePath(QStringLiteral("PlayList0.snl"));
        SavePlaylist(collection(), p);
        return p;
    }();
    return path;
}

// An M3U of kSongs relative entries over kFolders x kFilesPerFolder existing files.
QString m3uPath()
{
    static const QString path = [] {
        const QDir root(workFolder().path());
        QByteArray text = "#EXTM3U\r\n";
        // The folder and file names here have to stay the same as those in the entries below, or
        // the entries would point at nothing.
        for (int folder = 0; folder < kFolders; ++folder) {
            const QString name = QStringLiteral("專輯 %1").arg(folder);
            root.mkpath(name);
            for (int file = 0; file < kFilesPerFolder; ++file) {
                QFile f(root.filePath(QStringLiteral("%1/%2 - 歌曲名稱 (Live).mp3").arg(name).arg(file)));
                f.open(QIODevice::WriteOnly);
            }
        }
        for (int i = 0; i < kSongs; ++i) {
            // Entry 12345 gives file 345, which is number 45 in folder 3. The entry separates the
            // two with a backslash, as Windows playlists do, although the file was made with a
            // slash.
            const int file = i % (kFolders * kFilesPerFolder);
            text += QStringLiteral("#EXTINF:215,歌手 - 歌曲\r\n專輯 %1\\%2 - 歌曲名稱 (Live).mp3\r\n")
                        .arg(file / kFilesPerFolder)
                        .arg(file % kFilesPerFolder)
                        .toUtf8();
        }
        const QString p = root.filePath(QStringLiteral("all.m3u8"));
        QFile out(p);
        out.open(QIODevice::WriteOnly);
        // The three bytes in front are the UTF-8 byte order mark. The file is closed, and so fully
        // written, when the lambda ends, before an import can open it.
        out.write("\xEF\xBB\xBF" + text);
        return p;
    }();
    return path;
}

void BM_SaveStoreFile(benchmark::State& state)
{
    const PlaylistModel& playlist = collection();
    const QString path = workFolder().filePath(QStringLiteral("PlayList1.snl"));
    // Each round writes over the same file, so only the first one creates it.
    for (auto _ : state) {
        if (!SavePlaylist(playlist, path))
            state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(state.iterations() * kSongs);
    state.counters["bytes"] = double(QFile(path).size());
}
// Real time is needed because waiting for the disk uses hardly any CPU time and would be missing
// from the songs per second.
BENCHMARK(BM_SaveStoreFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadStoreFile(benchmark::State& state)
{
    const QString path = storePath();
    std::optional<PlaylistModel> playlist;
    for (auto _ : state) {
        state.PauseTiming();  // dropping the previous list is not part of loading
        // Destroys the list of the round before and makes an empty one, so each load starts from
        // the same state.
        playlist.emplace();
        state.ResumeTiming();
        // The count is checked too, so a load that reports success with songs missing does not
        // pass.
        if (!LoadPlaylist(*playlist, path) || playlist->ListCount() != kSongs)
            state.SkipWithError("load failed");
    }
    state.SetItemsProcessed(state.iterations() * kSongs);
}
BENCHMARK(BM_LoadStoreFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportM3u(benchmark::State& state)
{
    const QString path = m3uPath();
    ImportOptions options;
    options.supportedExtensions = QStringLiteral(".MP1.MP2.MP3.OGG.WAV.AIF.AIFC.AIFF.");
    std::optional<PlaylistModel> playlist;
    for (auto _ : state) {
        state.PauseTiming();
        playlist.emplace();
        state.ResumeTiming();
        // Expects one song per entry, so the 100 repeats of each file have to be counted as well.
        if (ImportM3u(path, *playlist, options) != kSongs)
            state.SkipWithError("import failed");
    }
    state.SetItemsProcessed(state.iterations() * kSongs);
}
BENCHMARK(BM_ImportM3u)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
