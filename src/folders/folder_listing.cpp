#include "folders/folder_listing.h"

#include "core/path_ops.h"
#include "playlist/found_files.h"

namespace sonelle {

std::vector<clsItem> listFolderSongs(const QString& folder, const QString& patterns)
{
    // A list of its own: listings of several folders may run at once.
    clsSongArray FoundFiles;
    FindFiles(WithBackslash(folder), false, patterns, true, FoundFiles);
    std::vector<clsItem> songs;
    songs.reserve(size_t(FoundFiles.ListCount()));
    for (int i = 0; i < FoundFiles.ListCount(); ++i) {
        clsItem song;
        song.File = FoundFiles.File(i);
        song.Title = FileTitle(song.File, true);
        songs.push_back(std::move(song));
    }
    return songs;
}

}  // namespace sonelle
