// The composition root: start-up in order, then the event loop, then shutdown.

#include "audio/library.h"
#include "audio/plugin_host.h"
#include "core/app_folders.h"
#include "core/app_title.h"
#include "core/exit_hook.h"
#include "core/quit_signals.h"
#include "core/settings_store.h"
#include "core/single_instance.h"
#include "core/startup.h"
#include "core/text_codec.h"
#include "cover/cover_art.h"
#include "cover/cover_lookup.h"
#include "desktop/cover_file.h"
#include "desktop/mpris_service.h"
#include "desktop/uri_opener.h"
#include "effects/library_fx_backend.h"
#include "engine/engine_start.h"
#include "engine/file_seconds.h"
#include "engine/player.h"
#include "playlist/playlist_collection.h"
#include "ui/equalizer/frm_equalizer.h"
#include "ui/main/frm_main.h"
#include "ui/popup/song_info_room.h"
#include "ui/taginfo/frm_tag_info.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

using namespace sonelle;

namespace {

struct CommandLine {
    QString home;
    ShowRequest show = ShowRequest::Normal;
    bool help = false;
    QString error;
    QStringList uris;  // files and addresses to play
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
        } else if (arg[0] != '-') {
            // Files and addresses to play; what is neither is left to Qt (-display :1 ...).
            const QString uri = desktop::uriOfArgument(QString::fromLocal8Bit(arg));
            if (!uri.isEmpty())
                line.uris << uri;
        }
        // Other options are left to Qt (-platform, -display ...).
    }
    return line;
}

// A connection to the X display held while Qt opens its own. Qt ends the process with
// an abort when its first connection is refused, which an X server does for a moment
// while it resets after its last client left (a test server without -noreset, a
// session starting). So the display is tried here first, again every 100 ms for a few
// seconds, and kept open until Qt holds its own, so that this connection's end cannot
// set off another reset. Not for a session Qt will not open X in (Wayland, another
// platform named).
class DisplayHold {
public:
    DisplayHold(int argc, char** argv)
    {
        QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        QByteArray name = qgetenv("DISPLAY");
        for (int i = 1; i + 1 < argc; ++i) {
            if (std::strcmp(argv[i], "-platform") == 0)
                platform = argv[i + 1];
            else if (std::strcmp(argv[i], "-display") == 0)
                name = argv[i + 1];
        }
        const bool waylandSession = qgetenv("XDG_SESSION_TYPE") == "wayland" || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
        if (platform.isEmpty() ? waylandSession : !platform.startsWith("xcb"))
            return;
        m_display = name;
        if (name.isEmpty()) {
            m_refused = true;  // nothing to try
            return;
        }
        constexpr int kTries = 50;
        for (int attempt = 0; attempt < kTries; ++attempt) {
            m_connection = xcb_connect(name.constData(), nullptr);
            if (!xcb_connection_has_error(m_connection))
                return;
            xcb_disconnect(m_connection);
            m_connection = nullptr;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        m_refused = true;
    }
    ~DisplayHold() { release(); }
    DisplayHold(const DisplayHold&) = delete;
    DisplayHold& operator=(const DisplayHold&) = delete;

    // The X display was wanted and could not be opened.
    bool refused() const { return m_refused; }
    const QByteArray& display() const { return m_display; }
    void release()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
        m_connection = nullptr;
    }

private:
    xcb_connection_t* m_connection = nullptr;
    QByteArray m_display;
    bool m_refused = false;
};

constexpr char kUsage[] =
    "Usage: sonelle [--home DIR] [--minimized | --maximized] [FILE | URL ...]\n"
    "  FILE, URL      add to the playlist and play (a running player takes them)\n"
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

    // A second copy ends here, silently, before it opens a connection to the display; the
    // files it was given go to the copy that runs.
    SingleInstanceLock instanceLock(QString::fromUtf8(kAppTitle));
    if (!instanceLock.tryAcquire()) {
        if (!line.uris.isEmpty()) {
            QCoreApplication forwarding(argc, argv);
            if (!desktop::forwardUris(line.uris))
                std::fputs("sonelle: the running player did not take the files\n", stderr);
        }
        return 0;
    }

    DisplayHold display(argc, argv);
    if (display.refused()) {
        std::fprintf(stderr, "sonelle: cannot open the X display \"%s\"\n", display.display().constData());
        return 1;
    }
    QApplication app(argc, argv);
    display.release();
    QApplication::setApplicationName(QStringLiteral("sonelle"));
    // The window's class and icon as the desktop entry names them (sonelle.desktop).
    QGuiApplication::setDesktopFileName(QStringLiteral("sonelle"));
    // The interface font; Han characters fall back to the Traditional-Chinese shapes.
    QFont uiFont(QStringLiteral("Tahoma"), 8);
    uiFont.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Noto Sans CJK TC")});
    QApplication::setFont(uiFont);
    // Qt's own texts (the file and folder choosers, the message boxes' buttons) in the
    // interface's language; English when the translation is not installed.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_zh_TW"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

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

    // The effects always work on the stream that plays now.
    LibraryFxBackend fxBackend(library, [&player] { return player.state().Channel; });

    frmMain window(session, settings, line.show, player, playlists);
    AddOptions adding;
    adding.import.supportedExtensions = engineStart.formats.SupportedExtensions;
    adding.import.codePage = codePageSetting(settings);
    adding.import.workingFolder = folders.home;
    adding.import.streamSeconds = engine::streamSecondsOf(library);
    adding.supportedPatterns = engineStart.formats.SupportedPatterns;
    window.setAddOptions(adding, engineStart.formats.OpenFileFilter);
    // The equalizer is loaded hidden before the first track opens: its sliders hold the
    // effect values every new stream takes. It stays until the main window goes.
    auto* equalizer = new frmEqualizer(fxBackend, [&player] { return player.IsStream(); }, settings,
                                       folders.PresetsFile, codePageSetting(settings), &window);
    equalizer->Form_Load();
    player.setHooks({.setFx = [equalizer](audio::Handle) { equalizer->SetFX(); }, .openUrl = {}});
    window.commands().showEqualizer = [equalizer] { equalizer->showModal(); };
    QObject::connect(&window, &frmMain::unloaded, equalizer, &frmEqualizer::Form_Unload);
    // The tag editor, a new window for each opening; closed in playlist mode, the playlist reads
    // the tags of its selected rows again.
    window.showTagInfo = [&](const QStringList& files) {
        auto* editor = new FrmTagInfo(settings, [&player] { return player.filesInPlay(); }, &window);
        QObject::connect(editor, &FrmTagInfo::closed, &window, [&player, &playlists] {
            if (player.modeTab() == engine::ModeTab::Playlist && playlists.Active())
                playlists.Active()->SetFile();
        });
        if (!editor->open(files))
            delete editor;
    };
    window.Form_Load();
    window.showStored();
    // A window hidden to the tray closes without ending the event loop by itself.
    QObject::connect(&window, &frmMain::unloaded, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &window, [&window] {
        window.quit();
        QCoreApplication::quit();
    });

    // Media keys, desktop shells and playerctl reach the player through MPRIS: the same
    // commands as the toolbar, the window back from the tray, and the tray's "結束".
    desktop::MprisService mpris(
        player, {.runCommand = [&window](int command) { window.commands().ToolBar_ButtonClick(command); },
                 .raise =
                     [&window] {
                         if (!window.isVisible())
                             window.SwitchTray();
                         else if (window.isMinimized())
                             window.showNormal();
                         window.raise();
                         window.activateWindow();
                     },
                 .quit = [&window] { window.quit(); },
                 .openUri = [&playlists, &player, &engineStart](const QString& uri) {
                     return desktop::openUriInPlaylist(uri, engineStart.formats.SupportedExtensions, playlists, player);
                 }});
    mpris.followPlaylists(playlists);
    mpris.start(QDBusConnection::sessionBus());
    // The cover the song popup found, as a file the desktop's media controls can show. A
    // lookup that reports was not superseded, so it belongs to the song playing now.
    desktop::CoverFile coverFile(desktop::coverFolder());
    QObject::connect(&window.songInfo().covers(), &CoverLookup::finished, &mpris,
                     [&mpris, &coverFile, &player](quint64, const CoverArt& art) {
                         mpris.setCoverFile(player.playingSong().File, coverFile.publish(art));
                     });
    for (qsizetype i = 0; i < line.uris.size(); ++i) {
        if (!desktop::openUriInPlaylist(line.uris[i], engineStart.formats.SupportedExtensions, playlists, player, i == 0))
            std::fprintf(stderr, "sonelle: cannot open %s\n", qPrintable(line.uris[i]));
    }

    // Losing the display ends the process inside the event loop (Qt calls exit()): the
    // playlists and settings changed in the last second are written then too.
    ExitHook lastSave([&window, &settings] {
        window.savePlaylistsNow();
        settings.flush();
    });

    const int status = app.exec();
    // On disk before the lock lets a new copy start and read it.
    if (!settings.flush())
        std::fprintf(stderr, "sonelle: could not save the settings to %s\n", qPrintable(settings.path()));
    instanceLock.release();
    return status;
}
