#pragma once

#include "core/text_codec.h"

#include <QString>
#include <QStringList>

namespace sonelle {

class clsSongArray;

// Bounds on what one lyrics file may expand to: every tag of a line repeats the line's
// text, so a line dense with "]" would otherwise grow with the square of its length.
inline constexpr qsizetype kMaxLyricLineChars = 1024;  // longer lines (trimmed) give nothing
inline constexpr qsizetype kMaxLyricTagsPerLine = 64;  // tags after these are ignored
inline constexpr qsizetype kMaxLyricEntries = 20000;   // per file; later lines are ignored

// The entries one line of a lyrics file gives: the line, trimmed, is cut at every "]";
// the last piece is the lyric text and every piece before it a tag without its closing
// bracket, giving the entry tag + "]" + " " + text. "[00:12.00][01:30.50]Refrain" gives
// "[00:12.00] Refrain" and "[01:30.50] Refrain"; an empty line or one without "]"
// gives none. At most kMaxLyricTagsPerLine entries, from the leading tags; a line over
// kMaxLyricLineChars gives none.
QStringList LyricEntries(const QString& line);

// Replaces the content of `LyricLines` with the entries of a lyrics file, one per time
// tag, in sorted order (plain code-unit comparison; equal entries keep their file order),
// and switches the list to sorted mode. The list is cleared first in every case.
//
// A file whose first byte is 0xEF is UTF-8 (an EF BB BF mark skipped, the rest through
// the lenient FromUtf8); one starting with FF FE is UTF-16LE, FE FF UTF-16BE; any other
// is read as text without a mark (UTF-8 when valid, else `codePage`). Lines end at CR LF
// or at a lone LF.
// A file of 64 MiB or more gives no entries, as does an empty one; at most
// kMaxLyricEntries entries are taken, in file order.
//
// False when the file could not be opened (the list is then empty); a file that opens
// but holds nothing usable gives true and an empty list. UI thread only (LyricLines is
// the UI thread's list).
bool ReadLyrics(const QString& sFile, clsSongArray& LyricLines,
                const QString& codePage = QString::fromLatin1(kDefaultCodePage));

}  // namespace sonelle
