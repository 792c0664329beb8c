// The player as a user starts it: a real process with its own home and runtime folder.

#include "core/embedded_defaults.h"
#include "core/ini_file.h"
#include "support/files.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <xcb/xcb.h>

using namespace sonelle;
using sonelle::testing::readBytes;
using sonelle::testing::TempHome;

namespace {

// The bounds only stop a hung test: waits end as soon as the condition holds, so they are
// generous for a loaded machine (or a sanitizer build).
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(20);
    }
    return true;
}

bool haveDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY");
}

class Player {
public:
    Player(const QString& home, const QString& runtime)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("QT_QPA_PLATFORM", haveDisplay() ? "xcb" : "offscreen");
        env.insert("SONELLE_AUDIO_OUT", "null");
        env.remove("SONELLE_HOME");
        m_process.setProcessEnvironment(env);
        m_process.setProgram(QStringLiteral(SONELLE_BUILD_DIR "/sonelle"));
        m_process.setArguments({"--home", home});
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start();
        m_process.waitForStarted();
    }
    ~Player()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() == QProcess::Running; }
    bool finishes(int ms = 30000) { return m_process.waitForFinished(ms); }
    int exitCode() const { return m_process.exitCode(); }
    bool exitedNormally() const { return m_process.exitStatus() == QProcess::NormalExit; }
    void signal(int sig) { ::kill(pid_t(pid()), sig); }

private:
    QProcess m_process;
};

// The process id written in the single-instance lock file of `runtime` (QLockFile's first
// line), 0 when there is none.
qint64 lockHolder(const QString& runtime)
{
    const QDir folder(runtime);
    for (const QString& name : folder.entryList({QStringLiteral("*.lock")}, QDir::Files | QDir::Hidden)) {
        const QByteArray text = readBytes(folder.filePath(name));
        return text.left(text.indexOf('\n')).toLongLong();
    }
    return 0;
}

// Window ids of visible windows of a process whose name holds `title`.
QStringList visibleWindows(qint64 pid, const QString& title)
{
    QProcess xdotool;
    xdotool.start("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid), "--name", title});
    xdotool.waitForFinished();
    return QString::fromUtf8(xdotool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

class PlayerProcess : public ::testing::Test {
protected:
    TempHome m_home;
    TempHome m_runtime;
    QString home() const { return m_home.path() + "app"; }
    QString settingsFile() const { return home() + "/Setting/Setting.ini"; }
};

}  // namespace

TEST_F(PlayerProcess, OneCopyAtATimeAndACrashDoesNotBlock)
{
    Player first(home(), m_runtime.path());
    // The presets file is written last of the three, each whole.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(home() + "/Setting/EQPresets.ini"); }));
    EXPECT_EQ(readBytes(settingsFile()), defaultResource(QLatin1String(kSettingsResource)));
    EXPECT_EQ(readBytes(home() + "/Setting/EQPresets.ini").size(), 6248);
    EXPECT_TRUE(QFileInfo(home() + "/Playlist").isDir());

    Player second(home(), m_runtime.path());
    ASSERT_TRUE(second.finishes());
    EXPECT_TRUE(second.exitedNormally());
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(first.running());

    first.signal(SIGKILL);
    ASSERT_TRUE(first.finishes());

    Player third(home(), m_runtime.path());
    // Ready once it has taken over the lock the killed copy left behind.
    ASSERT_TRUE(waitUntil([&] { return lockHolder(m_runtime.path()) == third.pid(); }));
    ASSERT_TRUE(third.running());
    Player fourth(home(), m_runtime.path());
    ASSERT_TRUE(fourth.finishes());
    EXPECT_EQ(fourth.exitCode(), 0);

    third.signal(SIGTERM);
    ASSERT_TRUE(third.finishes());
    EXPECT_TRUE(third.exitedNormally());
    EXPECT_EQ(third.exitCode(), 0);
}

TEST_F(PlayerProcess, WindowShowsItsTitleAndKeepsItsPlacement)
{
    if (!haveDisplay())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    QDir().mkpath(home() + "/Setting");
    ASSERT_TRUE(WriteResourceFile(QLatin1String(kSettingsResource), settingsFile()));
    for (const auto& [key, value] : {std::pair{"Left", "1500"}, {"Top", "3000"}, {"Width", "9600"}, {"Height", "7500"}})
        ASSERT_TRUE(WriteIni("Windows", key, value, settingsFile()));

    Player player(home(), m_runtime.path());
    EXPECT_TRUE(waitUntil([&] { return !visibleWindows(player.pid(), "Sonelle Ver 1.31.0.4 Beta").isEmpty(); }));

    player.signal(SIGTERM);
    ASSERT_TRUE(player.finishes());
    EXPECT_EQ(player.exitCode(), 0);
    const IniFile ini = IniFile::load(settingsFile());
    EXPECT_EQ(ini.value("Windows", "Left"), "1500");
    EXPECT_EQ(ini.value("Windows", "Top"), "3000");
    EXPECT_EQ(ini.value("Windows", "Width"), "9600");
    EXPECT_EQ(ini.value("Windows", "Height"), "7500");
    EXPECT_EQ(ini.value("Windows", "State"), "0");
}

TEST_F(PlayerProcess, AWindowStoredOffScreenOpensCentred)
{
    if (!haveDisplay())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    QDir().mkpath(home() + "/Setting");
    ASSERT_TRUE(WriteResourceFile(QLatin1String(kSettingsResource), settingsFile()));
    ASSERT_TRUE(WriteIni("Windows", "Top", "-600", settingsFile()));

    Player player(home(), m_runtime.path());
    ASSERT_TRUE(waitUntil([&] { return !visibleWindows(player.pid(), "Sonelle").isEmpty(); }));
    player.signal(SIGTERM);
    ASSERT_TRUE(player.finishes());
    EXPECT_EQ(player.exitCode(), 0);
    const int top = IniNumber(IniFile::load(settingsFile()).value("Windows", "Top"));
    EXPECT_GT(top, 0);
    EXPECT_LT(top, 1024 * 15 - 1000) << readBytes(settingsFile()).size();
    EXPECT_EQ(IniFile::load(settingsFile()).value("Windows", "Left"), "690");
}

namespace {

// The test's own connection to the X display, for what xdotool cannot do: ask a window to
// close as a window manager's close button does (WM_DELETE_WINDOW), and learn when the
// program has handled the X events sent to it so far (a _NET_WM_PING, which Qt answers
// from its event loop after the events queued before it).
class XClient {
public:
    XClient() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (!ok())
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        // The ping's answer goes to the root window, to the clients listening there.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        m_protocols = atom("WM_PROTOCOLS");
        m_delete = atom("WM_DELETE_WINDOW");
        m_ping = atom("_NET_WM_PING");
    }
    ~XClient() { xcb_disconnect(m_connection); }
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool ok() const { return xcb_connection_has_error(m_connection) == 0; }

    void close(xcb_window_t window) { send(window, m_delete, XCB_CURRENT_TIME); }

    bool handledEverythingSentTo(xcb_window_t window, int timeoutMs = 10000)
    {
        const uint32_t token = ++m_token;
        send(window, m_ping, token);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                bool answer = false;
                if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
                    const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
                    answer = message->type == m_protocols && message->data.data32[0] == m_ping
                        && message->data.data32[1] == token;
                }
                std::free(event);
                if (answer)
                    return true;
            }
            QThread::msleep(5);
        }
        return false;
    }

private:
    xcb_atom_t atom(const char* name)
    {
        const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(m_connection, cookie, nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    }

    void send(xcb_window_t window, xcb_atom_t protocol, uint32_t data)
    {
        xcb_client_message_event_t event = {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = m_protocols;
        event.data.data32[0] = protocol;
        event.data.data32[1] = data;
        event.data.data32[2] = window;
        // No mask: delivered to the client that made the window.
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(m_connection);
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    xcb_atom_t m_protocols = XCB_ATOM_NONE;
    xcb_atom_t m_delete = XCB_ATOM_NONE;
    xcb_atom_t m_ping = XCB_ATOM_NONE;
    uint32_t m_token = 0;
};

bool runs(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished() && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

}  // namespace

// The window's placement is kept in memory while the player runs and written at unload:
// a window moved while running is where the next start finds it, whatever ends the
// player in order (the close box, SIGTERM from a session manager, Ctrl+C).
TEST_F(PlayerProcess, AWindowMovedWhileRunningIsStoredAtEveryWayOut)
{
    if (!haveDisplay())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    XClient x;
    ASSERT_TRUE(x.ok());
    const struct {
        const char* name;
        int x, y;  // pixels
        std::function<void(Player&, xcb_window_t)> quit;
    } cases[] = {
        {"close box", 200, 120, [&x](Player&, xcb_window_t window) { x.close(window); }},
        {"SIGTERM", 260, 140, [](Player& player, xcb_window_t) { player.signal(SIGTERM); }},
        {"SIGINT", 320, 160, [](Player& player, xcb_window_t) { player.signal(SIGINT); }},
    };
    for (const auto& c : cases) {
        TempHome home;
        const QString app = home.path() + "app";
        const QString settings = app + "/Setting/Setting.ini";
        QDir().mkpath(app + "/Setting");
        ASSERT_TRUE(WriteResourceFile(QLatin1String(kSettingsResource), settings));
        ASSERT_TRUE(WriteIni("Windows", "Left", "1500", settings));
        ASSERT_TRUE(WriteIni("Windows", "Top", "3000", settings));

        Player player(app, m_runtime.path());
        QStringList windows;
        ASSERT_TRUE(waitUntil([&] {
            windows = visibleWindows(player.pid(), "Sonelle Ver 1.31.0.4 Beta");
            return !windows.isEmpty();
        })) << c.name;
        const xcb_window_t window = windows.first().toUInt();
        ASSERT_TRUE(runs("xdotool", {"windowmove", "--sync", windows.first(), QString::number(c.x),
                                     QString::number(c.y)}))
            << c.name;
        // Twice: the second answer comes after a whole turn of the player's event loop
        // that followed the move.
        ASSERT_TRUE(x.handledEverythingSentTo(window)) << c.name;
        ASSERT_TRUE(x.handledEverythingSentTo(window)) << c.name;
        // Nothing is written while it runs: the placement is saved at unload only.
        EXPECT_EQ(ReadIni("Windows", "Left", settings), "1500") << c.name;

        c.quit(player, window);
        ASSERT_TRUE(player.finishes()) << c.name;
        EXPECT_TRUE(player.exitedNormally()) << c.name;
        EXPECT_EQ(player.exitCode(), 0) << c.name;
        const IniFile ini = IniFile::load(settings);
        EXPECT_EQ(ini.value("Windows", "Left"), QString::number(c.x * 15)) << c.name;
        EXPECT_EQ(ini.value("Windows", "Top"), QString::number(c.y * 15)) << c.name;
        EXPECT_EQ(ini.value("Windows", "State"), "0") << c.name;
        EXPECT_EQ(ini.value("Setting", "SavedVolume"), "15") << c.name;  // the rest as it was
    }
}
