#include "lyrics/read_lyrics.h"

#include "core/path_ops.h"
#include "core/text_file.h"
#include "playlist/cls_song_array.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace sonelle {
namespace {

// Blanks, tabs and line-break characters at either end of a line.
QString trimBlanks(const QString& line)
{
    auto isBlank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && isBlank(line[start]))
        ++start;
    while (end > start && isBlank(line[end - 1]))
        --end;
    return line.mid(start, end - start);
}

// The lines of a file that starts with 0xEF: UTF-8 through the lenient decoder.
QStringList utf8Lines(QFile& file)
{
    if (file.size() > TextFileReader::kMaxBytes || !file.seek(0))
        return {};
    return textLinesOf(file.readAll());
}

// The lines of any other file, as the shared text reader splits them (at CR LF).
QStringList textReaderLines(const QString& path, const QString& codePage)
{
    QStringList lines;
    TextFileReader reader;
    if (!reader.LoadTextFile(path, codePage))
        return lines;
    QString line;
    while (reader.NextTextLine(line))
        lines.append(line);
    return lines;
}

}  // namespace

QStringList LyricEntries(const QString& line)
{
    const QString trimmed = trimBlanks(line);
    QStringList entries;
    if (trimmed.size() > kMaxLyricLineChars)
        return entries;
    const QStringList pieces = trimmed.split(u']');
    if (pieces.size() < 2)
        return entries;
    const QString& text = pieces.last();
    const qsizetype tags = std::min(pieces.size() - 1, kMaxLyricTagsPerLine);
    entries.reserve(tags);
    for (qsizetype i = 0; i < tags; ++i)
        entries.append(pieces[i] + QStringLiteral("] ") + text);
    return entries;
}

bool ReadLyrics(const QString& sFile, clsSongArray& LyricLines, const QString& codePage)
{
    LyricLines.Clear();
    LyricLines.setSorted(true);

    QStringList lines;
    bool utf8 = false;
    {
        // Only a regular file is opened: a named pipe would wait for a writer forever.
        QFile file(ApiPath(sFile));
        if (!QFileInfo(file.fileName()).isFile() || !file.open(QIODevice::ReadOnly))
            return false;
        char firstByte = 0;
        if (!file.getChar(&firstByte))
            return true;  // empty: nothing to show
        utf8 = uchar(firstByte) == 0xEF;
        if (utf8)
            lines = utf8Lines(file);
    }
    if (!utf8)
        lines = textReaderLines(sFile, codePage);

    // Lyrics made on this platform end their lines with LF alone; a line break left
    // inside a line would otherwise glue every later line onto the first one's text.
    QStringList entries;
    for (const QString& line : lines) {
        for (const QString& part : line.split(u'\n')) {
            if (entries.size() >= kMaxLyricEntries)
                break;
            entries.append(LyricEntries(part));
        }
    }
    if (entries.size() > kMaxLyricEntries)
        entries.resize(kMaxLyricEntries);

    // The order sorted insertion gives (before the first greater entry, so equal entries
    // in file order), reached in n log n: inserting one by one walks the list each time,
    // which a large file would turn into minutes on the UI thread.
    std::stable_sort(entries.begin(), entries.end(), [](const QString& a, const QString& b) {
        return QStringView(a).compare(QStringView(b), Qt::CaseSensitive) < 0;
    });
    LyricLines.setSorted(false);
    for (const QString& entry : entries) {
        clsItem item;
        item.File = entry;
        LyricLines.AddItem(std::move(item));
    }
    LyricLines.setSorted(true);
    return true;
}

}  // namespace sonelle
