#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <atomic>

namespace sonelle {

// The file search of the folder list, the folder adder, plug-in discovery and the
// cover-art lookup. The song-list form that fills FoundFiles is FindFiles in
// playlist/found_files.h; this is the search itself.
//
// `folder` ends with the separator. `filter` is ";"-separated: in pattern mode each item
// is a pattern matched against the upper-cased file name (see matchesPattern); in
// extension mode a file passes when its upper-cased extension followed by ";" occurs
// anywhere in the upper-cased filter, so "IFF" passes a filter holding "AIFF". An empty
// filter or "*.*" passes every file.
//
// Each folder level is listed files first, then folders, each group in SortNames order;
// folders are searched in their turn when `recursive` is set. Only regular files are
// found (links to them count); a folder that cannot be read adds nothing and the search
// goes on; a folder reached a second time through a symbolic link is not searched again.
// With `cancel` set (by another thread) the search stops and gives what it found so far.
QStringList findFilePaths(const QString& folder, bool recursive, const QString& filter, bool patternMode,
                          const std::atomic<bool>* cancel = nullptr);

// The pattern test of the search: "*" any run of characters, "?" one character, "#" one
// digit 0-9, "[set]" one character of the set ("[A-Z]" ranges, "[!set]" any other
// character); every other character stands for itself. Case-sensitive: the search
// upper-cases names and patterns first.
bool matchesPattern(QStringView name, QStringView pattern);

// Sorts texts[first..last] in place without regard to letter case: a quicksort whose
// pivot is the middle text (index (first + last) / 2 rounded half to even).
void SortNames(QStringList& texts, int first, int last);

}  // namespace sonelle
