/*
 * Turns a play command line into options and runs them through a Player until playback stops or
 * the time is up. parsePlaySession fills the options and runPlaySession uses them; a preset has to
 * be applied between the two calls. The library, playlist and player live on the stack of one
 * session. Time advances in one of two ways: a "wav:" output is rendered second by second in a
 * loop, while other outputs run in a Qt event loop. Tracks open asynchronously in both, so a
 * QCoreApplication must exist.
 */
#include "tool/play_session.h"

#include "audio/library.h"
#include "engine/manual_render.h"
#include "engine/play_order.h"
#include "engine/player.h"
#include "playlist/playlist_model.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <vector>

namespace sonelle::tool {

using namespace engine;

QString playSynopsis()
{
    return QStringLiteral("play FILE|ADDRESS... [--mode N] [--out SINK] [--seconds N] ") + effectSynopsis();
}

// Each argument is offered to the effect options first, then taken as an item or as one of this
// command's own options. Later values replace earlier ones, while items add up.
std::optional<QString> parsePlaySession(const QStringList& args, PlaySessionOptions& options)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Three outcomes: nothing means the argument is not an effect option, an empty text means
        // it was read and i already stands on its value, and other text is an error.
        if (auto error = parseEffectOption(args, i, options.effects)) {
            if (!error->isEmpty())
                return error;
            continue;
        }
        if (!arg.startsWith(QLatin1String("--"))) {
            options.items << arg;
            continue;
        }
        // Checked before the missing value, so an unknown option at the end of the line is
        // reported as unknown.
        if (arg != u"--mode" && arg != u"--out" && arg != u"--seconds")
            return QStringLiteral("unknown option %1").arg(arg);
        if (i + 1 >= args.size())
            return QStringLiteral("option %1 needs a value").arg(arg);
        const QString value = args[++i];
        if (arg == u"--out") {
            // "wav:" is four characters long, so a size above 4 means that at least one character
            // of a path follows.
            if (value != u"sdl" && value != u"null" && !(value.startsWith(u"wav:") && value.size() > 4))
                return QStringLiteral("option --out must be sdl, null or wav:PATH");
            options.output = value;
            continue;
        }
        bool ok = false;
        const int number = value.toInt(&ok);
        if (arg == u"--mode") {
            // toInt clears ok for text such as "abc" or "2.5" and for numbers beyond the int
            // range, so the range test covers the rest.
            if (!ok || number < kLoopOff || number > kShuffle)
                return QStringLiteral("option --mode must be 1 to 5");
            options.mode = number;
        } else {
            if (!ok || number < 1)
                return QStringLiteral("option --seconds must be a whole number from 1 on");
            options.seconds = number;
        }
    }
    if (options.items.isEmpty())
        return QStringLiteral("usage: sonelle-tool ") + playSynopsis();
    return std::nullopt;
}

// The player is declared after the library, playlist and timeline it works on, and is therefore
// destroyed before them. Keep that order.
int runPlaySession(const PlaySessionOptions& options, std::FILE* out)
{
    const bool recording = options.output.startsWith(u"wav:");
    audio::LibraryOptions libraryOptions;
    // The path inside "wav:PATH" is converted to the 8-bit encoding the file system uses for
    // names.
    libraryOptions.output = QFile::encodeName(options.output).toStdString();
    libraryOptions.manualClock = recording;
    // The environment has a say only when no --out was given.
    libraryOptions.useEnvironment = options.output.isEmpty();
    audio::Library library(libraryOptions);

    PlaylistModel playlist;
    for (const QString& item : options.items) {
        clsItem song;
        // A stream address stays as typed and is its own title. A file gets its absolute path, and
        // its name without the last suffix as title: "a.b.mp3" shows as "a.b".
        song.File = IsStreamAddress(item) ? item : QFileInfo(item).absoluteFilePath();
        song.Title = IsStreamAddress(item) ? item : QFileInfo(item).completeBaseName();
        song.Http = IsStreamAddress(item);
        playlist.AddFile(song);
    }
    // Marks the first row as the current one, where Play begins.
    playlist.setPlaying(0);

    PlayerSettings settings;
    settings.SavedVolume = 100;
    settings.LoopIndex = options.mode;
    // A recording runs on time of its own: the timeline moves as the audio is rendered.
    ManualTimeline manualTime;
    Player player(library, settings, recording ? &manualTime : nullptr);
    player.setActivePlaylist(&playlist);
    // The hook is set only when the options change something. It keeps references to the library
    // and the options, both of which outlive the player.
    if (options.effects.given()) {
        player.setHooks({.setFx = [&library, &options](audio::Handle channel) {
                             applyEffects(library, channel, options.effects);
                         },
                         .openUrl = {}});
    }
    // The open runs on the player's worker; its result arrives through the event loop.
    const auto settle = [&] {
        // Without this test the loop below would wait for a signal that has already been
        // delivered.
        if (!player.isOpening())
            return;
        QEventLoop loop;
        QObject::connect(&player, &Player::opened, &loop, &QEventLoop::quit);
        // A failed open has to end the wait as well, or the session would hang on an unreadable
        // file.
        QObject::connect(&player, &Player::openFailed, &loop, &QEventLoop::quit);
        loop.exec();
    };
    // Flushed after each line, so a program reading through a pipe sees the status as it changes.
    QObject::connect(&player, &Player::statusChanged, [&](const QString& status) {
        std::fprintf(out, "%s\t%s\n", qPrintable(status), qPrintable(player.CurrentTitle()));
        std::fflush(out);
    });

    player.runCommand(engine::Command::Play);
    settle();
    // The open has settled by now, so a clock that stands still means no track started.
    if (!player.clockRunning())
        return 1;  // nothing could be played
    if (recording) {
        // Each round renders 1000 ms, ticks the player once and waits for a track the tick may
        // have begun to open, so the next second is not rendered too early. With --seconds 3 at
        // most three rounds run.
        for (int s = 0; s < options.seconds && player.clockRunning(); ++s) {
            renderManual(library, manualTime, 1000, nullptr);
            player.tick();
            settle();
        }
    } else {
        QEventLoop loop;
        // The timers going off ends the session unless the player is merely paused.
        QObject::connect(&player, &Player::timersEnabledChanged, &loop, [&](bool on) {
            if (!on && !player.Paused())
                loop.quit();
        });
        // The upper limit on real time; whichever of the two comes first ends the loop.
        QTimer::singleShot(options.seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    player.StopPlayback(false);
    return 0;
}

}  // namespace sonelle::tool
