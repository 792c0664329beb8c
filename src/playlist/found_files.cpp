/*
 * Wraps each found path in a song record and adds it through AddItem, so a list in Sorted mode,
 * which Clear leaves on, orders the paths itself.
 */
#include "playlist/found_files.h"

#include "core/file_find.h"

namespace sonelle {

void FindFiles(const QString& folder, bool recursive, const QString& filter, bool patternMode,
               clsSongArray& FoundFiles)
{
    FoundFiles.Clear();
    for (const QString& path : findFilePaths(folder, recursive, filter, patternMode)) {
        clsItem song;
        song.File = path;
        song.Time = -1;
        FoundFiles.AddItem(std::move(song));
    }
}

}  // namespace sonelle
