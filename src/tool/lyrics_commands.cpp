// sonelle-tool lyrics: a lyrics file as the player reads it, and the three lines it
// shows at a position.

#include "lyrics/lyrics_timing.h"
#include "lyrics/read_lyrics.h"
#include "playlist/cls_song_array.h"
#include "tool/commands.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>
#include <optional>

namespace sonelle::tool {
namespace {

// The length is passed along with the bytes, so a null character inside a lyrics line does not cut
// the output short.
void printLine(const QString& text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

// A finite number given to an option, or empty.
std::optional<double> numberOption(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Has two modes after reading the file: without --at it lists every entry, with --at it asks
// LyricsAt for the lines at that position.
int runLyrics(const QStringList& args)
{
    QString file;
    // Optional, so that "--at 0", the very start of the song, differs from no --at at all.
    std::optional<double> atSeconds;
    double offsetMs = 0;
    QString codePage = QString::fromLatin1(kDefaultCodePage);
    bool json = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == u"--json") {
            json = true;
        } else if (arg == u"--at" || arg == u"--offset" || arg == u"--code-page") {
            if (!hasValue)
                return fail(QStringLiteral("lyrics: %1 needs a value").arg(arg), kUsageError);
            // The value is consumed before the test for leading dashes further down can see it.
            // The loop's own step then moves on to the next argument.
            const QString value = args[++i];
            if (arg == u"--code-page") {
                codePage = value;
                continue;
            }
            const std::optional<double> number = numberOption(value);
            // A negative --offset is allowed and a negative --at is not: "--offset -250" passes,
            // while "--at -1" ends in this error.
            if (!number || (arg == u"--at" && *number < 0))
                return fail(QStringLiteral("lyrics: %1 takes a number, not '%2'").arg(arg, value), kUsageError);
            if (arg == u"--at")
                atSeconds = number;
            else
                offsetMs = *number;
        } else if (arg.startsWith(u"--") || !file.isEmpty()) {
            // Takes in unknown options and a second file name alike, as one call reads one file.
            return fail(QStringLiteral("lyrics: unexpected argument '%1'").arg(arg), kUsageError);
        } else {
            file = arg;
        }
    }
    if (file.isEmpty())
        return fail(QStringLiteral("lyrics: no lyrics file given"), kUsageError);

    clsSongArray lines;
    // The code page goes along for a file without a mark of its own. A read failure is a failed
    // operation, not a wrong command line.
    if (!ReadLyrics(file, lines, codePage))
        return fail(QStringLiteral("lyrics: cannot read '%1'").arg(file));

    // The plain listing shows the entries as read; the offset has no effect on it.
    if (!atSeconds) {
        QJsonArray entries;
        for (int i = 0; i < lines.ListCount(); ++i) {
            if (json)
                entries.append(lines.File(i));
            else
                printLine(lines.File(i));
        }
        // Compact JSON has no line break at its end, so printLine supplies it and the object takes
        // exactly one line.
        if (json)
            printLine(QString::fromUtf8(QJsonDocument(QJsonObject{{"entries", entries}}).toJson(QJsonDocument::Compact)));
        return 0;
    }

    // The units differ: the position is in seconds, the offset in milliseconds.
    const LyricsFrame frame = LyricsAt(lines, *atSeconds, offsetMs);
    if (json) {
        QJsonObject object{{"drawn", frame.drawn}};
        // The three texts are valid output only for a drawn frame. Otherwise the JSON is just
        // {"drawn":false}.
        if (frame.drawn) {
            object.insert("previous", frame.previous);
            object.insert("current", frame.current);
            object.insert("next", frame.next);
        }
        printLine(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    } else if (frame.drawn) {
        // All three lines are printed even when one is empty, so a reader can tell them apart by
        // position. With nothing drawn the text form prints nothing and the status is still 0.
        printLine(frame.previous);
        printLine(frame.current);
        printLine(frame.next);
    }
    return 0;
}

// The code page named in the help as the default is the one runLyrics starts from,
// kDefaultCodePage; keep the two in step.
const CommandRegistration kLyrics({
    QStringLiteral("lyrics"),
    QStringLiteral("lyrics FILE.lrc [--at SECONDS] [--offset MS] [--code-page NAME]"),
    QStringLiteral("a lyrics file's entries in order; with --at the three lines shown then"),
    runLyrics,
    {{QStringLiteral("--at"), QStringLiteral("SECONDS"), QStringLiteral("the lines shown at this time")},
     {QStringLiteral("--offset"), QStringLiteral("MS"), QStringLiteral("shift the times by MS milliseconds")},
     {QStringLiteral("--code-page"), QStringLiteral("NAME"), QStringLiteral("code page of a file without a mark (CP950)")},
     {QStringLiteral("--json"), {}, QStringLiteral("print JSON")}},
});

}  // namespace
}  // namespace sonelle::tool
