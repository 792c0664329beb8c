/*
 * Reads folders through opendir() and readdir() and mounts through QStorageInfo, and hands back
 * plain values. listSubfolders() and HasSubfolder() share the same opening and entry tests, so
 * they agree on what counts as a subfolder. For the drives, mounts are filtered, sorted and only
 * then turned into Drive values.
 */
#include "folders/folder_scan.h"

#include "core/path_ops.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QStorageInfo>

#include <algorithm>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>

namespace sonelle {
namespace {

// unique_ptr calls its deleter only for a non-null pointer, so a failed opendir() does not lead to
// closedir().
struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

bool isDotEntry(const char* name)
{
    // The terminator has to follow the dots, so ".config" and "..." count as ordinary names.
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Whether the entry is a folder, following links (a link loop or a dangling link is not).
bool isFolderEntry(int folderFd, const dirent* entry)
{
    if (entry->d_type == DT_DIR)
        return true;
    // Some file systems report DT_UNKNOWN for their entries, so those need a stat like links do;
    // other types are settled without a system call.
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
        return false;
    struct stat target;
    // Flag 0 makes fstatat() follow links, and it fails on a dangling link or a loop. The name is
    // resolved against the open folder, so no path is built.
    return fstatat(folderFd, entry->d_name, &target, 0) == 0 && S_ISDIR(target.st_mode);
}

DirHandle openFolder(const QString& folder)
{
    return DirHandle(opendir(QFile::encodeName(ApiPath(folder)).constData()));
}

// File system types that hold no files of the user's.
bool isPseudoType(const QByteArray& type)
{
    // Built once, on the first call; C++ makes that initialization safe when several worker
    // threads get here together.
    static const QSet<QByteArray> pseudo = {
        "proc",     "sysfs",    "devtmpfs",   "devpts",      "tmpfs",     "ramfs",     "cgroup",
        "cgroup2",  "mqueue",   "debugfs",    "tracefs",     "securityfs", "pstore",   "bpf",
        "configfs", "fusectl",  "hugetlbfs",  "autofs",      "binfmt_misc", "nsfs",    "efivarfs",
        "rpc_pipefs", "selinuxfs", "squashfs", "rootfs",     "nfsd",      "fuse.gvfsd-fuse",
        "fuse.portal", "fuse.lxcfs", "none"};
    return pseudo.contains(type);
}

bool isUnder(const QString& path, const QString& folder)
{
    // The added separator keeps "/media2" from counting as under "/media".
    return path == folder || path.startsWith(folder + kPathSeparator);
}

bool isSystemMount(const QString& root)
{
    // Has to come before the loop: "/run" in the list below would otherwise take in "/run/media"
    // and hide removable disks.
    if (isUnder(root, QStringLiteral("/run/media")))
        return false;
    for (const char* folder : {"/proc", "/sys", "/dev", "/run", "/var/run", "/var/lock", "/snap"}) {
        if (isUnder(root, QLatin1String(folder)))
            return true;
    }
    return false;
}

bool isRemovable(const QString& root)
{
    return isUnder(root, QStringLiteral("/media")) || isUnder(root, QStringLiteral("/run/media"));
}

Drive driveOf(const QStorageInfo& volume)
{
    const QString root = volume.rootPath();
    const QString label = volume.name();
    // Label "MUSIC" mounted at "/media/usb" is shown as "MUSIC (/media/usb)"; without a label the
    // name is "/media/usb".
    return Drive{label.isEmpty() ? root : QStringLiteral("%1 (%2)").arg(label, root), WithBackslash(root)};
}

QString folderAt(QStandardPaths::StandardLocation location)
{
    const QString path = QStandardPaths::writableLocation(location);
    return path.isEmpty() ? QString() : WithBackslash(path);
}

}  // namespace

std::vector<SubFolder> listSubfolders(const QString& folder, bool* readable)
{
    std::vector<SubFolder> folders;
    DirHandle dir = openFolder(folder);
    if (readable)
        *readable = bool(dir);
    if (!dir)
        return folders;
    const QString base = WithBackslash(folder);
    // The descriptor belongs to `dir` and is closed with it, so it must not be closed here.
    const int fd = dirfd(dir.get());
    while (const dirent* entry = readdir(dir.get())) {
        if (isDotEntry(entry->d_name) || !isFolderEntry(fd, entry))
            continue;
        const QByteArray raw(entry->d_name);
        const QString name = QFile::decodeName(raw);
        // Encoding the decoded name again and comparing it with the raw bytes shows whether
        // decoding lost anything.
        folders.push_back(SubFolder{name, base + name + kPathSeparator, QFile::encodeName(name) == raw});
    }
    return folders;
}

bool HasSubfolder(const QString& folder)
{
    DirHandle dir = openFolder(folder);
    if (!dir)
        return false;
    const int fd = dirfd(dir.get());
    while (const dirent* entry = readdir(dir.get())) {
        if (!isDotEntry(entry->d_name) && isFolderEntry(fd, entry))
            return true;
    }
    return false;
}

Drive rootDrive()
{
    return driveOf(QStorageInfo::root());
}

std::vector<Drive> otherDrives()
{
    std::vector<QStorageInfo> kept;
    // Starting with "/" leaves out the root file system, which rootDrive() gives; the set also
    // drops a second mount at the same point.
    QSet<QString> seen{QStringLiteral("/")};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        // The isDir() test comes last because it asks the file system itself; mounts refused by an
        // earlier test are spared it.
        if (!volume.isValid() || !volume.isReady() || isPseudoType(volume.fileSystemType()) ||
            isSystemMount(root) || seen.contains(root) || !QFileInfo(root).isDir())
            continue;
        seen.insert(root);
        kept.push_back(volume);
    }
    // The removable group is compared before the path, so "/media/usb" comes ahead of "/data".
    std::stable_sort(kept.begin(), kept.end(), [](const QStorageInfo& a, const QStorageInfo& b) {
        const bool removableA = isRemovable(a.rootPath());
        const bool removableB = isRemovable(b.rootPath());
        if (removableA != removableB)
            return removableA;
        return a.rootPath() < b.rootPath();
    });
    std::vector<Drive> drives;
    for (const QStorageInfo& volume : kept)
        drives.push_back(driveOf(volume));
    return drives;
}

QString desktopFolder()
{
    return folderAt(QStandardPaths::DesktopLocation);
}

QString documentsFolder()
{
    return folderAt(QStandardPaths::DocumentsLocation);
}

}  // namespace sonelle
