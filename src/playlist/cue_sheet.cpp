#include "playlist/cue_sheet.h"

#include "core/text_file.h"
#include "playlist/playlist_import.h"
#include "playlist/playlist_model.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace sonelle {
namespace {

// R: to the nearest whole number, halves to even (the default rounding mode).
double roundHalfEven(double value)
{
    return std::nearbyint(value);
}

// Whole seconds of a byte position at the CUE rate: / 512 / 345, each in floating point.
double cueSeconds(qint64 bytes)
{
    return double(bytes) / 512.0 / 345.0;
}

}  // namespace

QString NormalizeCueLine(const QString& line)
{
    QString text = line;
    text.replace(u'\t', u' ');
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u' ' && (out.isEmpty() || out.back() == u' '))
            continue;
        out.append(c);
    }
    if (out.endsWith(u' '))
        out.chop(1);
    return out;
}

QStringList SplitCueLine(const QString& line)
{
    // Blanks inside double quotes belong to the word; every other blank ends one.
    QStringList words;
    QString word;
    bool quoted = false;
    QStringView text(line);
    while (text.startsWith(u' '))
        text = text.sliced(1);
    while (text.endsWith(u' '))
        text.chop(1);
    for (const QChar c : text) {
        if (c == u'"') {
            quoted = !quoted;
        } else if (c == u' ' && !quoted) {
            words.append(word);
            word.clear();
        } else {
            word.append(c);
        }
    }
    words.append(word);
    return words;
}

int ToNumber(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 0;
    const double rounded = roundHalfEven(value);
    if (rounded < std::numeric_limits<int>::min() || rounded > std::numeric_limits<int>::max())
        return 0;
    return int(rounded);
}

qint64 CueTimeToFrames(const QString& text)
{
    const QStringList parts = text.split(u':');
    if (parts.size() != 3)
        return 0;
    return qint64(ToNumber(parts[0])) * 4500 + qint64(ToNumber(parts[1])) * 75 + ToNumber(parts[2]);
}

std::vector<clsItem> cueSongs(const QByteArray& bytes, const QString& sheetFolder, const ImportOptions& options)
{
    std::vector<clsCueTrack> records(1);  // records[0] is the disc
    QString audioPath;
    for (const QString& rawLine : textLinesOf(bytes, options.codePage)) {
        if (options.cancelled())
            return {};
        const QString line = NormalizeCueLine(rawLine);
        if (line.isEmpty())
            continue;
        const QStringList words = SplitCueLine(line);
        const QString command = words.first().toUpper();
        if (command == u"FILE" && words.size() == 3) {
            audioPath = listEntryPath(words[1], sheetFolder);
        } else if (command == u"TRACK" && words.size() == 3) {
            records.push_back(clsCueTrack{ToNumber(words[1]), {}, {}, {}});
        } else if (command == u"INDEX" && words.size() == 3) {
            if (ToNumber(words[1]) == 1 && std::abs(CueTimeToFrames(words[2])) <= kMaxCueFrames)
                records.back().Time = words[2];
        } else if (command == u"PERFORMER" && words.size() == 2) {
            records.back().Artist = words[1];
        } else if (command == u"TITLE" && words.size() == 2) {
            records.back().Title = words[1];
        }
    }

    std::vector<clsItem> songs;
    const size_t tracks = records.size() - 1;
    if (tracks == 0 || audioPath.isEmpty() || !options.fileExists(audioPath) || options.cancelled())
        return songs;
    // Measuring the length opens the file: a named pipe would wait there for a writer.
    if (!IsRegularFile(audioPath)) {
        if (options.notRegularFile)
            options.notRegularFile(audioPath);
        return songs;
    }

    // Byte positions at CD rate: the start of every track, then the end of the file. The
    // audio library's length in seconds is taken at that rate, so a file at another rate
    // ends where it really ends.
    std::vector<qint64> starts;
    starts.reserve(tracks + 1);
    for (size_t k = 1; k <= tracks; ++k)
        starts.push_back(CueTimeToFrames(records[k].Time) * kCueBytesPerFrame);
    const std::optional<double> seconds = options.streamSeconds ? options.streamSeconds(audioPath) : std::nullopt;
    // A length the decoder cannot have meant (not finite, negative, beyond the sheet
    // limit) is refused before llround, which has no answer for it.
    const bool usable = seconds && std::isfinite(*seconds) && *seconds >= 0.0
        && *seconds <= double(kMaxCueFrames / 75);
    starts.push_back(usable ? std::llround(*seconds * double(kCdBytesPerSecond)) : 0);

    const QString file = LongPath(audioPath);
    songs.reserve(tracks);
    for (size_t k = 1; k <= tracks; ++k) {
        const qint64 s = starts[k - 1];
        const qint64 e = starts[k];
        clsItem song;
        song.File = file;
        song.Title = records[k].Title;
        song.Artist = records[k].Artist;
        song.Album = records[0].Title;
        song.Track = QString::number(k);
        song.Time = int(roundHalfEven(cueSeconds(e - s + 36)));
        song.Offset = int(roundHalfEven(cueSeconds(s + 36))) + 2;
        song.Length = int(roundHalfEven(cueSeconds(e))) + 2;
        song.Tag = 1;
        song.Cue = 1;
        songs.push_back(std::move(song));
    }
    return songs;
}

int ImportCue(const QString& path, PlaylistModel& playlist, const ImportOptions& options)
{
    if (!options.fileExists(path))
        return 0;
    return playlist.appendSongs(cueSongs(listFileBytes(path), listFolderOf(path), options));
}

}  // namespace sonelle
