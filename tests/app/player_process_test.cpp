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
#include <functional>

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
