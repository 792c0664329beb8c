#pragma once

#include "playlist/cls_song_array.h"

#include <QString>

namespace sonelle {

// The file search into its result list: empties `FoundFiles`, then adds every file that
// findFilePaths (core/file_find.h) finds, in its order, with the full path as File,
// Time -1 and every other field empty or 0.
void FindFiles(const QString& folder, bool recursive, const QString& filter, bool patternMode,
               clsSongArray& FoundFiles);

}  // namespace sonelle
