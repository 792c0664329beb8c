// The composition root: start-up in order, then the event loop, then shutdown.

#include "audio/library.h"
#include "audio/plugin_host.h"
#include "core/app_folders.h"
#include "core/app_title.h"
#include "core/quit_signals.h"
#include "core/settings_store.h"
#include "core/single_instance.h"
#include "core/startup.h"
#include "engine/engine_start.h"
#include "engine/player.h"
#include "playlist/playlist_collection.h"
#include "ui/main/frm_main.h"

#include <QApplication>
#include <QDir>
#include <QFont>

#include <cstdio>
#include <cstring>

using namespace sonelle;

namespace {

struct CommandLine {
    QString home;
    ShowRequest show = ShowRequest::Normal;
    bool help = false;
    QString error;
};

CommandLine parseCommandLine(int argc, char** argv)
{
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--home") == 0) {
            if (i + 1 >= argc) {
                line.error = QStringLiteral("--home needs a folder");
                return line;
            }
            line.home = QString::fromLocal8Bit(argv[++i]);
        } else if (std::strncmp(arg, "--home=", 7) == 0) {
            line.home = QString::fromLocal8Bit(arg + 7);
        } else if (std::strcmp(arg, "--minimized") == 0) {
            line.show = ShowRequest::Minimized;
        } else if (std::strcmp(arg, "--maximized") == 0) {
            line.show = ShowRequest::Maximized;
        } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            line.help = true;
        }
        // Anything else is left to Qt (-platform, -display ...).
    }
    return line;
}

constexpr char kUsage[] =
    "Usage: sonelle [--home DIR] [--minimized | --maximized]\n"
    "  --home DIR     keep settings and playlists in DIR (also: SONELLE_HOME)\n"
    "  --minimized    start with the window minimised\n"
    "  --maximized    start with the window maximised\n"
    "Audio output: SONELLE_AUDIO_OUT=sdl | null | wav:PATH\n";

}  // namespace

int main(int argc, char** argv)
{
    holdQuitSignals();
    const CommandLine line = parseCommandLine(argc, argv);
    if (line.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!line.error.isEmpty()) {
        std::fprintf(stderr, "sonelle: %s\n%s", qPrintable(line.error), kUsage);
        return 2;
    }

    const QString exeFolder = executableFolder();
    const AppFolders folders = appFoldersAt(chooseAppFolder(line.home, exeFolder), exeFolder);
    if (!QDir().mkpath(folders.home) || !QDir::setCurrent(folders.home)) {
        std::fprintf(stderr, "sonelle: cannot use the folder %s\n", qPrintable(folders.home));
        return 1;
    }

    // A second copy ends here, silently, before it opens a connection to the display.
    SingleInstanceLock instanceLock(QString::fromUtf8(kAppTitle));
    if (!instanceLock.tryAcquire())
        return 0;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("sonelle"));
    // The interface font; Han characters fall back to the Traditional-Chinese shapes.
    QFont uiFont(QStringLiteral("Tahoma"), 8);
    uiFont.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Noto Sans CJK TC")});
    QApplication::setFont(uiFont);

    // Caught from here on; handled once the event loop runs.
    QuitSignals quitSignals;

    // The one settings store: every piece that reads or writes a setting is handed it.
    // Built before and destroyed after everything that holds it; flushed when the event
    // loop ends (the close box, the exit command, SIGTERM/SIGINT/SIGHUP through
    // quitSignals) and again by its destructor on every other way out of main().
    prepareFolders(folders);
    SettingsStore settings(folders.SettingsFile);
    Session session = prepareSession(folders, settings);

    // The audio library on the output the setting names (SONELLE_AUDIO_OUT stands over
    // it), then the plug-ins of the Plugin folder. The host outlives the library.
    audio::PluginHost plugins;
    const QString output = settings.value(QStringLiteral("Setting"), QStringLiteral("AudioOut"));
    audio::Library library({.output = output.toStdString()});
    if (!library.ready())
        return 0;
    const std::string requested = qEnvironmentVariableIsSet("SONELLE_AUDIO_OUT")
                                      ? qEnvironmentVariable("SONELLE_AUDIO_OUT").toStdString()
                                      : output.toStdString();
    if (library.outputName() == "null" && requested != "null")
        std::fputs("sonelle: no sound device could be opened; playing silently\n", stderr);
    plugins.attach(library);
    const engine::EngineStart engineStart = engine::StartEngine(library, folders.pluginFolder);
    if (engineStart.plugins.empty())
        std::fprintf(stderr, "sonelle: no decoder plug-ins in %s; only the built-in formats play\n",
                     qPrintable(folders.pluginFolder));

    session.SupportedPatterns = engineStart.formats.SupportedPatterns;

    // The playlists and the player core the window binds to.
    PlaylistCollection playlists;
    engine::Player player(library, engine::playerSettingsFrom(settings));

    frmMain window(session, settings, line.show, player, playlists);
    window.Form_Load();
    window.showStored();
    // A window hidden to the tray closes without ending the event loop by itself.
    QObject::connect(&window, &frmMain::unloaded, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &window, [&window] {
        window.quit();
        QCoreApplication::quit();
    });

    const int status = app.exec();
    // On disk before the lock lets a new copy start and read it.
    if (!settings.flush())
        std::fprintf(stderr, "sonelle: could not save the settings to %s\n", qPrintable(settings.path()));
    instanceLock.release();
    return status;
}
