#pragma once

#include "playlist/cls_item.h"
#include "playlist/import_options.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace sonelle {

// What adding paths to a playlist needs besides the import options: the engine's
// SupportedPatterns ("*.mp3;*.ogg;..."), the filter folders are searched with.
struct AddOptions {
    ImportOptions import;
    QString supportedPatterns;
};

// The songs AddPaths appends for dropped or chosen paths, in order: a folder adds every
// supported file found under it (FindFiles order: files before subfolders, names without
// regard to case); a readable regular file with a supported audio extension is one
// song; an M3U/M3U8, PLS or CUE file adds the songs it lists. Anything else (a missing
// path, a broken link, a named pipe or device, an unreadable file, another extension, a
// name that does not decode to an existing file) adds nothing, without a word.
// Lists, sheets and folders are read here: call it off the window thread. With
// `options.import.cancel` set it stops early and gives part of the songs.
std::vector<clsItem> songsOfPaths(const QStringList& paths, const AddOptions& options);

// The songs of chosen playlist files (OpenPlaylistDialog), each imported by its
// extension; other files add nothing. Reads the files: off the window thread.
std::vector<clsItem> songsOfPlaylistFiles(const QStringList& paths, const AddOptions& options);

}  // namespace sonelle
