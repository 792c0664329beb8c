#pragma once

#include "playlist/cls_cue_track.h"
#include "playlist/cls_item.h"
#include "playlist/import_options.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <limits>
#include <vector>

namespace sonelle {

class PlaylistModel;

// CD audio units of the CUE arithmetic: 75 frames a second, 2,352 bytes a frame (44.1 kHz
// 16-bit stereo, 176,400 bytes a second). Byte positions become whole seconds through a
// division by 512 and by 345, that is by 176,640.
inline constexpr qint64 kCueBytesPerFrame = 2352;
inline constexpr qint64 kCdBytesPerSecond = 176400;

// Longest sheet time taken, in frames (about 17 years): the whole seconds of every
// start, end and span must fit an int. An INDEX beyond it, either way, is ignored like a
// missing one, and an audio length beyond it counts as a file that cannot be opened.
inline constexpr qint64 kMaxCueFrames = qint64(std::numeric_limits<int>::max() / 4) * 75;

// Tabs become blanks, surrounding blanks go and every run of blanks becomes one.
QString NormalizeCueLine(const QString& line);
// The words of a line; a part in double quotes is one word, without its quotes. An empty
// line gives one empty word.
QStringList SplitCueLine(const QString& line);
// minutes:seconds:frames as frames; 0 unless the text has exactly three parts.
qint64 CueTimeToFrames(const QString& text);
// The whole number a numeric text holds, rounded half to even ("01" gives 1, "2.5" gives
// 2); 0 for an empty or non-numeric text, and for one outside the 32-bit range.
int ToNumber(const QString& text);

// The songs of a CUE sheet, from its bytes, one per track: a span of the sheet's audio
// file (the FILE line's name in `sheetFolder`), with the track's TITLE and PERFORMER, the
// disc's TITLE as album and Track 1, 2, 3 ... in sheet order. Times, offsets and lengths
// follow the byte arithmetic of kCueBytesPerFrame; the end of the last track is the
// audio file's length from `options.streamSeconds` (0 when it cannot be opened). Times
// beyond kMaxCueFrames are refused before any conversion to whole seconds.
// A sheet without a FILE line, or whose audio file does not exist, gives no songs: their
// File would be empty, and a store file stops loading at the first such song. One whose
// audio file is no regular file gives none either, and is reported to
// `options.notRegularFile`.
std::vector<clsItem> cueSongs(const QByteArray& bytes, const QString& sheetFolder, const ImportOptions& options);

// ImportCue: reads the sheet at `path` and appends its songs through AddFile; the number
// appended. A missing sheet appends nothing.
int ImportCue(const QString& path, PlaylistModel& playlist, const ImportOptions& options);

}  // namespace sonelle
