#include "playlist/added_songs.h"

#include "core/file_find.h"
#include "playlist/playlist_import.h"

#include <QFileInfo>

namespace sonelle {
namespace {

void append(std::vector<clsItem>& songs, std::vector<clsItem>&& more)
{
    songs.insert(songs.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

bool isPlaylistFile(const QString& path)
{
    return HasExtension(path, kM3uExtensions) || HasExtension(path, kPlsExtensions) ||
           HasExtension(path, kCueExtensions);
}

// A playlist file imported by its extension, when it is a readable regular file (never
// a named pipe, whose reading would wait for a writer).
void addPlaylistFile(std::vector<clsItem>& songs, const QFileInfo& info, const AddOptions& options)
{
    if (!info.isFile() || !info.isReadable())
        return;
    if (std::optional<std::vector<clsItem>> found = playlistFileSongs(info.absoluteFilePath(), options.import))
        append(songs, std::move(*found));
}

}  // namespace

std::vector<clsItem> songsOfPaths(const QStringList& paths, const AddOptions& options)
{
    std::vector<clsItem> songs;
    for (const QString& path : paths) {
        if (options.import.cancelled())
            break;
        const QFileInfo info(path);
        if (!info.exists())
            continue;  // missing, or a link to nothing
        if (info.isDir()) {
            const QString folder = info.absoluteFilePath() + u'/';
            const QStringList files =
                findFilePaths(folder, true, options.supportedPatterns, false, options.import.cancel.get());
            for (const QString& file : files) {
                if (options.import.cancelled())
                    break;
                // The search's extension test passes any extension that ends one of the
                // patterns' ("C" of "FLAC", "3" of "MP3"): only whole supported
                // extensions are songs. A name the file system holds in bytes that are
                // not UTF-8 comes back changed, and names no file.
                if (HasExtension(file, kAudioExtensions, options.import.supportedExtensions) && QFileInfo::exists(file))
                    songs.push_back(localSong(file));
            }
        } else if (isPlaylistFile(path)) {
            addPlaylistFile(songs, info, options);
        } else if (HasExtension(path, kAudioExtensions, options.import.supportedExtensions) && info.isFile() &&
                   info.isReadable()) {
            songs.push_back(localSong(info.absoluteFilePath()));
        }
    }
    return songs;
}

std::vector<clsItem> songsOfPlaylistFiles(const QStringList& paths, const AddOptions& options)
{
    std::vector<clsItem> songs;
    for (const QString& path : paths) {
        if (options.import.cancelled())
            break;
        if (isPlaylistFile(path))
            addPlaylistFile(songs, QFileInfo(path), options);
    }
    return songs;
}

}  // namespace sonelle
