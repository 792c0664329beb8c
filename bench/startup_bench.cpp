// The player as a user starts it: time from exec to its first mapped window, and the
// resident size once it has idled for 5 s, with the default settings of a fresh home;
// and the time to the mapped window when the home holds 20 playlists of 10,000 songs.
// Needs an X server (the suite runs under Xvfb); skipped without one.
//
//   build/bench/startup_bench --benchmark_repetitions=5
//
// Targets on this machine: below 120 ms warm, below 45 MB idle; below 500 ms with the
// 20 large playlists.

#include "core/app_folders.h"
#include "core/ini_file.h"
#include "core/startup.h"
#include "playlist/playlist_collection.h"
#include "playlist/playlist_model.h"
#include "playlist/store_file.h"

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// One running player with a fresh home and runtime folder, killed when it goes.
// `prepare` fills the home (given its path) before the player starts; the clock starts
// after it.
class PlayerProcess {
public:
    explicit PlayerProcess(const std::function<void(const QString& home)>& prepare = {})
    {
        const std::string program = SONELLE_BUILD_DIR "/sonelle";
        const std::string home = m_home.path().toStdString();
        if (prepare)
            prepare(m_home.path());
        std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + m_runtime.path().toStdString(),
                                        "SONELLE_AUDIO_OUT=null", "QT_QPA_PLATFORM=xcb"};
        for (char** e = environ; *e; ++e) {
            if (std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0 && std::strncmp(*e, "SONELLE_", 8) != 0 &&
                std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0)
                env.emplace_back(*e);
        }
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string homeArg = home;
        char homeFlag[] = "--home";
        std::vector<char*> argv = {const_cast<char*>(program.c_str()), homeFlag, homeArg.data(), nullptr};
        m_started = Clock::now();
        if (posix_spawn(&m_pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
            m_pid = 0;
    }
    ~PlayerProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    pid_t pid() const { return m_pid; }
    Clock::time_point started() const { return m_started; }

    // Resident set size in bytes, from /proc; 0 when unknown.
    long residentBytes() const
    {
        std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("VmRSS:", 0) == 0)
                return std::atol(line.c_str() + 6) * 1024;
        }
        return 0;
    }

private:
    QTemporaryDir m_home;
    QTemporaryDir m_runtime;
    pid_t m_pid = 0;
    Clock::time_point m_started;
};

// Watches the root window for top-level windows being mapped.
class MapWatcher {
public:
    MapWatcher() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
        m_ok = true;
    }
    ~MapWatcher() { xcb_disconnect(m_connection); }
    bool ok() const { return m_ok; }

    // When the first window of `pid` was mapped; false on time-out.
    bool waitForMap(pid_t pid, Clock::time_point& mapped, std::chrono::seconds timeout)
    {
        const auto end = Clock::now() + timeout;
        while (Clock::now() < end) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                const auto now = Clock::now();
                const bool map = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
                const xcb_window_t window = map ? reinterpret_cast<xcb_map_notify_event_t*>(event)->window : 0;
                std::free(event);
                if (map && pidOf(window) == pid) {
                    mapped = now;
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }

private:
    pid_t pidOf(xcb_window_t window)
    {
        const char name[] = "_NET_WM_PID";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, sizeof name - 1, name), nullptr);
        if (!atom)
            return 0;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        std::free(atom);
        pid_t pid = 0;
        if (reply && xcb_get_property_value_length(reply) == 4)
            pid = pid_t(*static_cast<uint32_t*>(xcb_get_property_value(reply)));
        std::free(reply);
        return pid;
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    bool m_ok = false;
};

// One connection for the whole run: an X server without -noreset resets when its last
// client leaves, which would lose the display between benchmarks.
MapWatcher& watcherOnce()
{
    static MapWatcher watcher;
    return watcher;
}

// Starts the player and waits for its window; false (the benchmark marked as failed) when
// there is no display or the window never maps.
bool startAndMap(benchmark::State& state, PlayerProcess& player, Clock::time_point& mapped)
{
    MapWatcher& watcher = watcherOnce();
    if (!watcher.ok()) {
        state.SkipWithError("no X display");
        return false;
    }
    if (player.pid() <= 0 || !watcher.waitForMap(player.pid(), mapped, std::chrono::seconds(60))) {
        state.SkipWithError("the player's window never mapped");
        return false;
    }
    return true;
}

void BM_StartToFirstWindow(benchmark::State& state)
{
    for (auto _ : state) {
        PlayerProcess player;
        Clock::time_point mapped;
        if (!startAndMap(state, player, mapped))
            return;
        state.SetIterationTime(std::chrono::duration<double>(mapped - player.started()).count());
    }
}
BENCHMARK(BM_StartToFirstWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_IdleResidentSize(benchmark::State& state)
{
    long resident = 0;
    for (auto _ : state) {
        PlayerProcess player;
        Clock::time_point mapped;
        if (!startAndMap(state, player, mapped))
            return;
        std::this_thread::sleep_for(std::chrono::seconds(5));
        resident = player.residentBytes();
    }
    state.counters["idle_rss_MB"] = double(resident) / (1024.0 * 1024.0);
}
BENCHMARK(BM_IdleResidentSize)->Unit(benchmark::kMillisecond)->Iterations(1);

constexpr int kLargePlaylists = sonelle::PlaylistCollection::kMaxPlaylists;
constexpr int kSongsPerPlaylist = 10000;

// The store files of kLargePlaylists playlists of kSongsPerPlaylist tagged songs with
// Chinese texts and long paths, made once; each run copies them into its home.
const QTemporaryDir& largePlaylists()
{
    static const QTemporaryDir folder;
    static const bool made = [] {
        using namespace sonelle;
        const char16_t* const artists[] = {u"周杰倫", u"王菲", u"五月天", u"蔡依林", u"陳奕迅", u"Beyond"};
        const char16_t* const words[] = {u"七里香", u"夜曲", u"晴天", u"稻香", u"紅豆", u"倔強", u"海闊天空"};
        for (int id = 0; id < kLargePlaylists; ++id) {
            PlaylistModel list;
            list.setTitle(QStringLiteral("清單 %1").arg(id));
            list.reserve(kSongsPerPlaylist);
            for (int i = 0; i < kSongsPerPlaylist; ++i) {
                const QString artist = QString::fromUtf16(artists[i % 6]);
                const QString title = QString::fromUtf16(words[i % 7]) + u' ' + QString::fromUtf16(words[(i / 7) % 7]);
                const QString album = QString::fromUtf16(words[(i / 49) % 7]) + QStringLiteral(" (Deluxe Edition)");
                const QString file =
                    QStringLiteral("/home/使用者/音樂/%1/%2/%3 - %4.flac").arg(artist, album).arg(i % 12 + 1).arg(title);
                list.AddFile(clsItem{file, title, artist, album, QString::number(i % 12 + 1),
                                     QString::number(1980 + i % 40), 180 + i % 240, 1, 0, 0, 0, 0, 0});
            }
            list.setPlaying(id * 100);
            if (!SavePlaylist(list, QDir(folder.path()).filePath(storeFileName(id))))
                return false;
        }
        return true;
    }();
    (void)made;
    return folder;
}

// A home as the player leaves it after a run with the large playlists, the last one
// active.
void prepareLargeHome(const QString& home)
{
    using namespace sonelle;
    const AppFolders folders = appFoldersAt(home, QStringLiteral(SONELLE_BUILD_DIR));
    prepareFolders(folders);
    const QDir source(largePlaylists().path());
    for (int id = 0; id < kLargePlaylists; ++id)
        QFile::copy(source.filePath(storeFileName(id)), folders.PlaylistFolder + storeFileName(id));
    IniFile settings = IniFile::load(folders.SettingsFile);
    settings.setValue(QStringLiteral("Setting"), QStringLiteral("PlayListCount"), QString::number(kLargePlaylists));
    settings.setValue(QStringLiteral("Setting"), QStringLiteral("PlatListItem"), QString::number(kLargePlaylists - 1));
    settings.save(folders.SettingsFile);
}

void BM_StartWithLargePlaylists(benchmark::State& state)
{
    largePlaylists();
    for (auto _ : state) {
        PlayerProcess player(prepareLargeHome);
        Clock::time_point mapped;
        if (!startAndMap(state, player, mapped))
            return;
        state.SetIterationTime(std::chrono::duration<double>(mapped - player.started()).count());
    }
    state.counters["songs"] = double(kLargePlaylists) * kSongsPerPlaylist;
}
BENCHMARK(BM_StartWithLargePlaylists)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
