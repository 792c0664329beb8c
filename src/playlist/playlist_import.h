#pragma once

#include "core/text_file.h"
#include "playlist/cls_item.h"
#include "playlist/import_options.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace sonelle {

class PlaylistModel;

// The extension lists of HasExtension.
enum ExtensionList {
    kAudioExtensions = 0,  // the engine's SupportedExtensions
    kM3uExtensions = 1,    // ".M3U.M3U8."
    kPlsExtensions = 2,    // ".PLS."
    kCueExtensions = 3,    // ".CUE."
};

// True when the path's extension (from its last "." to the end, upper-cased; a path
// without "." or ending with it has none) followed by "." is in the list, so only whole
// elements match: .MP3 is in .MP3.OGG. but .MP is not. List 0 is `supportedExtensions`.
bool HasExtension(const QString& path, int list, const QString& supportedExtensions = {});

// A stream address begins with HTTP or MMS in any case.
bool isStreamAddress(QStringView text);

// An imported stream: File and Title the address, Tag 1, Http 1.
clsItem streamSong(const QString& address);
// An imported local file: File the path, all else empty or 0 (Tag 0: tags still to read).
clsItem localSong(const QString& path);

// The songs of an M3U or M3U8 list, from its bytes (UTF-8 when the first byte is 0xEF,
// else the code page). `listFolder` is the folder of the list, ending with "/". A text
// with no line break at all gives nothing. Each line, without surrounding blanks: a
// stream address is a stream; a relative path (backslashes read as "/") joined to the
// list's folder, or an absolute one, is a local file when it has a supported extension
// and exists. Everything else (#EXTM3U, #EXTINF ...) names no file and is dropped.
std::vector<clsItem> m3uSongs(const QByteArray& bytes, const QString& listFolder, const ImportOptions& options);

// The songs of a PLS list: every "key=value" line alike; a value that is a stream
// address is a stream, one that names an existing file (a relative one taken from the
// working folder) is a local file, whatever its extension.
std::vector<clsItem> plsSongs(const QByteArray& bytes, const ImportOptions& options);

// ImportM3u / ImportPls: read the list at `path` and append its songs to the playlist
// through AddFile; the number appended. An unreadable list appends nothing.
int ImportM3u(const QString& path, PlaylistModel& playlist, const ImportOptions& options);
int ImportPls(const QString& path, PlaylistModel& playlist, const ImportOptions& options);

// The songs a playlist file adds, chosen by its extension: M3U and M3U8, PLS or CUE.
// Nothing (std::nullopt) for any other extension.
std::optional<std::vector<clsItem>> playlistFileSongs(const QString& path, const ImportOptions& options);

// The whole bytes of a list, sheet or store file; empty when it cannot be read or is
// larger than `maxBytes` (by default the text reader's limit).
QByteArray listFileBytes(const QString& path, qint64 maxBytes = TextFileReader::kMaxBytes);

// The folder of a list or sheet as an absolute path ending with "/".
QString listFolderOf(const QString& path);

// A path read from a list: backslashes as "/", and joined to `base` (ending with "/")
// unless it is absolute. Absolute are "/..." and the forms written on other systems,
// "X:..." and "\\server...", which are kept as they are (and so name no file here).
QString listEntryPath(const QString& entry, const QString& base);

}  // namespace sonelle
