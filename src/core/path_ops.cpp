/*
 * Splits "/" paths as plain text and asks the file system about what they name. The text functions
 * look only for separators and dots, so they also work on paths that do not exist. Those that
 * reach the disk turn away an empty path first and pass the rest through ApiPath. No state is kept
 * between calls, so an answer about the disk can be outdated by the next call.
 */
#include "core/path_ops.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace sonelle {
namespace {

// Index of the first character of the last element.
qsizetype lastElementStart(const QString& path)
{
    return path.lastIndexOf(kPathSeparator) + 1;
}

// Index of the "." that starts the extension of the last element, or -1.
qsizetype extensionDot(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot in a folder name does not count: in "/a.b/c" the dot is at 2 and the last element
    // starts at 5, giving -1.
    return dot >= lastElementStart(path) ? dot : -1;
}

}  // namespace

QString WithBackslash(const QString& path)
{
    if (path.endsWith(kPathSeparator))
        return path;
    return path + kPathSeparator;
}

QString ApiPath(const QString& path, bool /*longAllowed*/)
{
    return path;
}

QString CutAt(const QString& text, QChar delimiter)
{
    const qsizetype at = text.indexOf(delimiter);
    return at < 0 ? text : text.left(at);
}

int FileAttributes(const QString& path)
{
    struct stat info;
    const QByteArray native = QFile::encodeName(ApiPath(path));
    if (path.isEmpty() || ::stat(native.constData(), &info) != 0)
        return kInvalidFileAttributes;
    int bits = 0;
    if (S_ISDIR(info.st_mode))
        bits |= kAttributeDirectory;
    if (::access(native.constData(), W_OK) != 0)
        bits |= kAttributeReadOnly;
    // One trailing separator is dropped, or the title of "/a/.cfg/" would be empty and the folder
    // would not count as hidden.
    const QString name = FileTitle(path.endsWith(kPathSeparator) ? path.chopped(1) : path);
    if (name.startsWith(u'.') && name != u"." && name != u"..")
        bits |= kAttributeHidden;
    return bits == 0 ? kAttributeNormal : bits;
}

bool isFolder(const QString& path)
{
    const int bits = FileAttributes(path);
    // kInvalidFileAttributes is -1, which has every bit set, so the directory test alone would
    // accept a missing path.
    return bits != kInvalidFileAttributes && (bits & kAttributeDirectory) != 0;
}

bool MoveFileTo(const QString& from, const QString& to)
{
    if (from.isEmpty() || to.isEmpty())
        return false;
    return QFile::rename(ApiPath(from), ApiPath(to));
}

QString FileTitle(const QString& path, bool withoutExtension)
{
    const qsizetype start = lastElementStart(path);
    if (withoutExtension) {
        const qsizetype dot = extensionDot(path);
        // Both indexes count from the start of the path: "/a/b.mp3" has start 3 and dot 4, so one
        // character, "b", is taken.
        if (dot >= 0)
            return path.mid(start, dot - start);
    }
    return path.mid(start);
}

QString PathWithoutExtension(const QString& path)
{
    const qsizetype dot = extensionDot(path);
    return dot < 0 ? path : path.left(dot);
}

QString ParentFolder(const QString& path)
{
    const qsizetype start = lastElementStart(path);
    if (start == 0)
        return {};  // a bare name has no folder
    return path.left(start);
}

bool FileExists(const QString& path)
{
    struct stat info;
    return !path.isEmpty() && ::stat(QFile::encodeName(ApiPath(path)).constData(), &info) == 0;
}

bool IsRegularFile(const QString& path)
{
    struct stat info;
    // The mode is read last, as info is filled only when stat succeeds.
    return !path.isEmpty() && ::stat(QFile::encodeName(ApiPath(path)).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

QString ShortPath(const QString& path)
{
    return path;
}

QString LongPath(const QString& path)
{
    return path;
}

bool MakeFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    return QDir().mkpath(ApiPath(WithBackslash(path)));
}

}  // namespace sonelle
