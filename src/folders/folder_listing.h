#pragma once

#include "playlist/cls_item.h"

#include <QString>

#include <vector>

namespace sonelle {

// The songs of the folder list for `folder`: the files FindFiles finds there without
// subfolders over `patterns` (the supported patterns, ";"-separated), in its order
// (by name without regard to case), each with its path as File and the file name without
// folder and extension as Title; no other field is filled. Nothing for a folder that
// cannot be read. May wait on the file system: called on a worker thread.
std::vector<clsItem> listFolderSongs(const QString& folder, const QString& patterns);

}  // namespace sonelle
