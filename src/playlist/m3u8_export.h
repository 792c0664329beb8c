#pragma once

#include "playlist/cls_song_array.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace sonelle {

class PlaylistModel;

// The standard UTF-8 bytes of a text (a surrogate pair becomes one 4-byte sequence);
// an empty text gives no bytes.
QByteArray ToUtf8(const QString& text);

// The M3U8 form of a list: the mark EF BB BF, then the File of every song whose Cue is 0,
// in list order, each followed by CR LF. No header, no information lines; a CUE segment
// is left out because its File is the whole disc. A File holding a CR or LF cannot be one
// line of the list and is left out too, appended to `left` when given. Empty when no
// song qualifies.
QByteArray m3u8Bytes(const clsSongArray& songs, QStringList* left = nullptr);

// SaveM3u8List: writes the playlist's M3U8 to `path` through a temporary file in the same
// folder, renamed over any existing file. Nothing is written, and an existing file stays
// as it is, when no song qualifies or the file cannot be written: false in both cases.
// The songs m3u8Bytes leaves out for their line breaks are appended to `left`.
bool SaveM3u8List(const PlaylistModel& playlist, const QString& path, QStringList* left = nullptr);

}  // namespace sonelle
