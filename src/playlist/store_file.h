#pragma once

#include "playlist/cls_song_array.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace sonelle {

class PlaylistModel;

// The binary store file that keeps one playlist between runs, "PlayList<id>.snl" in the
// playlist folder. No magic number, no version; all integers little-endian:
//
//   header   int16 L (name length in bytes), L bytes UTF-16LE name, int32 marked row (-1 none)
//   record   uint8 flags (4 Http, 2 Cue, 1 Tag), int32 Time, int32 Offset, int32 Length,
//            then seven texts: Ranking (decimal), Artist, Title, Year, Album, Track, File
//   text     int16 n (bytes, never negative), n bytes UTF-16LE, no terminator
//
// The records follow the header to the end of the file, one per song in list order.

// Longest text a record can hold: 16,383 UTF-16 units (32,766 bytes). Longer texts are
// cut to it at saving, never past the first half of a surrogate pair.
inline constexpr int kMaxStoredChars = 16383;

// Largest store file read: 256 MiB, room for about a million songs with long paths. A
// larger file is not a list the player wrote and is not read.
inline constexpr qint64 kMaxStoreFileBytes = qint64(256) << 20;

// "PlayList" & id & ".snl".
QString storeFileName(int id);

// What a store file holds.
struct StoredPlaylist {
    QString Title;
    int Marked = -1;      // as stored; the loader checks it against the songs
    clsSongArray Songs;
    bool complete = true;  // false when a damaged or cut record ended the reading early
};

// The bytes of a store file.
QByteArray encodeStoreFile(const QString& title, int marked, const clsSongArray& songs);

// Reads a store file's bytes. Nothing (std::nullopt) for fewer than 6 bytes or a negative
// name length: such a file is not used at all. A name whose bytes are not all there is
// empty, and the marked row is read right after its length. Records are read up to the
// last complete one; a record with an empty File ends the reading too. The marked row is
// -1 when its four bytes are missing.
std::optional<StoredPlaylist> decodeStoreFile(QByteArrayView bytes);

// SavePlaylist: writes the playlist whole to a temporary file beside `path` and renames
// it over `path`, so a failed or interrupted save leaves the previous file as it was.
// False when the file could not be written.
bool SavePlaylist(const PlaylistModel& playlist, const QString& path);

// LoadPlaylist: reads `path` into `playlist`: its name becomes the Title, its rows are
// replaced by the stored songs (through AddFile) and the stored marked row is marked,
// selected alone and focused when it names a loaded song. A file that is missing, empty,
// shorter than 6 bytes, larger than kMaxStoreFileBytes or with a negative name length
// leaves the playlist as it was and gives false. The file is read whole into memory, so
// another process cutting it meanwhile only cuts the list. `complete`, when given, is set
// false when a damaged or cut record ended the reading before the end of the file.
bool LoadPlaylist(PlaylistModel& playlist, const QString& path, bool* complete = nullptr);

}  // namespace sonelle
