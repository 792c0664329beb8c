#pragma once

#include <QString>

#include <vector>

namespace sonelle {

// What the folder tree reads from the disk. Each call may wait as long as the file system
// makes it (a network share whose server is gone, a FUSE file system that does not
// answer): the tree calls them on worker threads only. Every function is safe to call
// from any thread.

// One subfolder of a listed folder.
struct SubFolder {
    QString name;  // as shown: the name decoded from the file system's bytes
    QString path;  // the folder's path, ending with the separator
    // The name's bytes come back from `name` unchanged (valid UTF-8); otherwise the path
    // names a folder that cannot be reached by this text.
    bool textual = true;
};

// The subfolders of `folder` (ending with the separator) in the order the file system
// lists them, without "." and "..". Links to folders count as folders; dangling links,
// link loops and everything that is no folder are left out. Nothing for a folder that
// cannot be read; `readable` (optional) tells which it was.
std::vector<SubFolder> listSubfolders(const QString& folder, bool* readable = nullptr);

// HasSubfolder: true as soon as one entry of `folder` is a folder other than "." and
// ".."; false otherwise or when the folder cannot be read.
bool HasSubfolder(const QString& folder);

// A mounted file system shown as a drive of the tree.
struct Drive {
    QString name;  // the volume's label and its mount point, or the mount point alone
    QString path;  // the mount point, ending with the separator
};

// The root file system "/" as a drive.
Drive rootDrive();
// The mounted real file systems other than "/": removable media (under /media and
// /run/media) first, then the others, each group by mount point. Pseudo file systems
// (proc, sysfs, cgroups, tmpfs, overlays of snaps ...), mounts under /proc, /sys, /dev
// and /run, and files mounted over files are left out. Asks every mount for its size,
// so a mount that does not answer holds the call up.
std::vector<Drive> otherDrives();

// The desktop folder and the documents folder of the user, ending with the separator.
QString desktopFolder();
QString documentsFolder();

}  // namespace sonelle
