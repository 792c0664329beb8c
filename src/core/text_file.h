#pragma once

#include "core/text_codec.h"

#include <QString>
#include <QStringList>

namespace sonelle {

// Line-by-line reading of a whole text file (lyrics, presets):
//   TextFileReader reader;
//   if (reader.LoadTextFile(path, codePage)) { QString line; while (reader.NextTextLine(line)) ... }
// One text is held at a time; loading another replaces it.
class TextFileReader {
public:
    // Largest file read: 64 MiB - 1 byte.
    static constexpr qint64 kMaxBytes = 64 * 1024 * 1024 - 1;

    // Reads a file of 1 to kMaxBytes bytes. A file beginning with FF FE is UTF-16LE after
    // the mark, one beginning with FE FF UTF-16BE (an odd size is refused); any other is ANSI text (fromAnsiText with
    // `codePage`). A CR LF is appended so the last line ends like every other, and the
    // reading position goes to the start. False, with no text, when the file cannot be
    // read, is empty or too large.
    bool LoadTextFile(const QString& path, const QString& codePage = QString::fromLatin1(kDefaultCodePage));

    // The text from the reading position up to the next CR LF, moving past it; false
    // (and `line` untouched) when no CR LF remains. Lone CR or LF stay inside lines.
    bool NextTextLine(QString& line);

private:
    QString m_text;
    qsizetype m_position = 0;
};

// The lines of a playlist or CUE sheet. A file whose first byte is 0xEF is UTF-8 (an EF BB
// BF mark dropped, the rest through the lenient FromUtf8); one beginning with FF FE or FE
// FF is UTF-16LE or UTF-16BE after the mark; any other is ANSI text (fromAnsiText with
// `codePage`). When the raw bytes (for UTF-16 the text) hold CR LF anywhere the text is
// split at every CR LF, else at every LF; nothing else is removed, and a text ending with a line break gives an empty
// last line. A file that cannot be read, an empty one or one over kMaxBytes gives no
// lines.
QStringList ReadTextLines(const QString& path, const QString& codePage = QString::fromLatin1(kDefaultCodePage));

// ReadTextLines on bytes already in memory.
QStringList textLinesOf(const QByteArray& bytes, const QString& codePage = QString::fromLatin1(kDefaultCodePage));

}  // namespace sonelle
