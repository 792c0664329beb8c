#pragma once

#include <QString>

namespace sonelle {

// Path operations shared by the whole player. Paths are "/" paths; a folder text passed
// between the parts of the player ends with the separator.

inline constexpr QChar kPathSeparator = u'/';

// Attribute bits of FileAttributes. The player itself only tests kAttributeDirectory.
inline constexpr int kAttributeReadOnly = 1;   // the user may not write it
inline constexpr int kAttributeHidden = 2;     // the name begins with "."
inline constexpr int kAttributeDirectory = 16;
inline constexpr int kAttributeNormal = 128;   // a file with none of the bits above
inline constexpr int kInvalidFileAttributes = -1;  // nothing at the path

// The separator appended when the text does not end with one; an empty text gives "/".
QString WithBackslash(const QString& path);
// The path as the file system takes it. Long paths need no prefix here, so the path is
// returned unchanged (`longAllowed` is kept for the callers' symmetry).
QString ApiPath(const QString& path, bool longAllowed = true);
// The text before the first `delimiter`; the whole text when there is none.
QString CutAt(const QString& text, QChar delimiter);
// Attribute bits of what is at the path (links followed), kInvalidFileAttributes when
// nothing is there. Test folders with `FileAttributes(p) != kInvalidFileAttributes &&
// (FileAttributes(p) & kAttributeDirectory)`, or with isFolder().
int FileAttributes(const QString& path);
bool isFolder(const QString& path);
// Renames or moves a file (or a folder within one file system); an existing target is
// never replaced. True on success.
bool MoveFileTo(const QString& from, const QString& to);
// The last element of the path; with `withoutExtension`, without the text from its last ".".
QString FileTitle(const QString& path, bool withoutExtension = false);
// The path with the extension (from the last "." of the last element) removed.
QString PathWithoutExtension(const QString& path);
// The path without its last element, ending with the separator: "/a/b.mp3" -> "/a/".
// The root "/" stays as it is; a path ending with the separator stays as it is; a bare
// name without any separator gives an empty text.
QString ParentFolder(const QString& path);
// True when a file or a folder exists at the path.
bool FileExists(const QString& path);
// True when the path leads (through links) to a regular file: the test every opener makes
// first, as opening a named pipe waits for a writer and a device may never answer.
bool IsRegularFile(const QString& path);
// Short (8.3) and long forms do not exist here: the path comes back unchanged.
QString ShortPath(const QString& path);
QString LongPath(const QString& path);
// Creates the folder and every missing parent; true when the folder exists afterwards.
bool MakeFolder(const QString& path);

}  // namespace sonelle
