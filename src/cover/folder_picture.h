#pragma once

#include <QString>

namespace sonelle {

// The picture file of a song's folder, by the lookup's order: "cover.jpg", then
// "folder.jpg", then the first .jpg file (in name order, case ignored) whose name before
// ".jpg" contains "front", then "back", then the album, then the artist. Names are
// compared without regard to case; an empty album or artist matches every .jpg file.
// The album and artist are taken as plain text, never as a pattern. Only the folder
// itself is searched, not its subfolders.
//
// Empty when the folder is empty or holds no such file. Reads the folder: run it on a
// worker.
QString FindFolderPicture(const QString& folder, const QString& album, const QString& artist);

}  // namespace sonelle
