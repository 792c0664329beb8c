#include "tags/tag_writer.h"

#include "core/path_ops.h"
#include "tags/tag_bytes.h"
#include "tags/tag_measure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace sonelle {
namespace {

// Pieces of the audio copy; the caller's events are pumped between them.
constexpr qint64 kCopyPieceBytes = 0x200000;

QString failureText(const QString& reason)
{
    return QStringLiteral("無法儲存標籤：%1").arg(reason);
}

// The same file under every name it is reached by (links resolved), for comparing.
QString identity(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// Why a write to `file` stopped short. A write cut off part-way (a full disk, a size
// limit) sets no error on the device.
QString writeFailure(const QFileDevice& file)
{
    return file.error() == QFileDevice::NoError ? QStringLiteral("寫入不完整，磁碟空間可能不足") : file.errorString();
}

// What goes into the new file: `head`, the bytes [from, to) of the old file, `tail`.
struct Rewrite {
    QByteArray head;
    qint64 from = 0;
    qint64 to = 0;
    QByteArray tail;
};

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Gives the new file the old one's owner, permission bits and extended attributes (ACLs
// among them). False when one of them cannot be carried over, for example an owner this
// user may not give away: the new file must then not replace the old one by name.
bool carryAttributes(int from, int to, const struct stat& old)
{
    if (::fchown(to, old.st_uid, old.st_gid) != 0 || ::fchmod(to, old.st_mode & 07777) != 0)
        return false;
    const ssize_t listSize = ::flistxattr(from, nullptr, 0);
    if (listSize < 0)
        return errno == ENOTSUP;  // a file system without attributes has none to lose
    std::vector<char> names(static_cast<std::size_t>(listSize) + 1, 0);
    const ssize_t got = ::flistxattr(from, names.data(), names.size() - 1);
    if (got < 0)
        return false;
    for (const char* name = names.data(); name < names.data() + got; name += std::strlen(name) + 1) {
        const ssize_t valueSize = ::fgetxattr(from, name, nullptr, 0);
        if (valueSize < 0)
            return false;
        std::vector<char> value(static_cast<std::size_t>(valueSize));
        const ssize_t read = ::fgetxattr(from, name, value.data(), value.size());
        if (read < 0 || ::fsetxattr(to, name, value.data(), std::size_t(read), 0) != 0)
            return false;
    }
    return true;
}

// Copies `count` bytes of `from`, starting at `start`, to the current position of `to` in
// pieces, with `pump` between them. False with the reason in `why` on a short read or
// write.
bool copyPieces(QFileDevice& from, qint64 start, qint64 count, QFileDevice& to, const PumpEvents& pump, QString* why)
{
    if (!from.seek(start)) {
        *why = from.errorString();
        return false;
    }
    for (qint64 left = count; left > 0;) {
        const QByteArray piece = from.read(std::min(left, kCopyPieceBytes));
        if (piece.isEmpty()) {
            *why = from.errorString().isEmpty() ? QStringLiteral("檔案讀取不完整") : from.errorString();
            return false;
        }
        if (to.write(piece) != piece.size()) {
            *why = writeFailure(to);
            return false;
        }
        left -= piece.size();
        if (left > 0 && pump)
            pump();
    }
    return true;
}

// Builds the new content of `path` beside it (in the same folder, so that the final
// rename is atomic) and puts it in place only when every byte is written and flushed to
// disk. `plan` sees the opened old file and decides what to keep.
//
// A symbolic link is refused: the file it names may lie anywhere. The file is opened
// once, without following links, and the name must still lead to that same file (device
// and inode) at the rename. A file with more than one hard link, or whose owner or
// attributes the new file cannot take, is not replaced by name (that would part it from
// its other names or change its owner): the finished copy is written over it in place,
// after the room for it is reserved; if that fails part-way the copy is kept (as
// ".NAME.sonelle-kept-XXXXXX", which no later save clears) and named in the error.
// The working copy of a save is named ".NAME" + kCopyMark + six random letters or digits
// (QTemporaryFile's XXXXXX) only just before the rename puts it in place; a save killed
// between the two leaves it behind. A later save of the same file clears such copies:
// only names of exactly that form, only regular files (never through a link), and only
// ones last written before that save's own copy was made, so a copy another save is
// still writing is left alone. Other files beside the song, hidden or not, are the user's.
constexpr char kCopyMark[] = ".sonelle-save-";
constexpr int kCopySuffixLength = 6;

QString copyPrefix(const QFileInfo& info)
{
    return u'.' + info.fileName() + QLatin1String(kCopyMark);
}

bool isCopySuffix(QStringView suffix)
{
    if (suffix.size() != kCopySuffixLength)
        return false;
    for (const QChar c : suffix) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')))
            return false;
    }
    return true;
}

bool writtenBefore(const struct stat& file, const struct timespec& moment)
{
    return file.st_mtim.tv_sec < moment.tv_sec
           || (file.st_mtim.tv_sec == moment.tv_sec && file.st_mtim.tv_nsec < moment.tv_nsec);
}

// `saveStarted`: the time stamp of this save's own new copy, in the file system's clock.
void removeStaleCopies(const QFileInfo& info, const struct timespec& saveStarted)
{
    const QString prefix = copyPrefix(info);
    const QDir folder = info.absoluteDir();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        if (!name.startsWith(prefix) || !isCopySuffix(QStringView(name).sliced(prefix.size())))
            continue;
        const QString path = folder.filePath(name);
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode)
            && writtenBefore(st, saveStarted))
            QFile::remove(path);
    }
}

template <typename Plan>
bool rewriteFile(const QString& path, Plan plan, const PumpEvents& pump, QString* error)
{
    const auto refuse = [&](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QByteArray native = QFile::encodeName(path);
    struct stat named {};
    if (::lstat(native.constData(), &named) != 0)
        return refuse(systemError(errno));
    if (S_ISLNK(named.st_mode))
        return refuse(QStringLiteral("檔案是符號連結"));
    // Regular files only: opening a named pipe would wait for a writer forever.
    if (!S_ISREG(named.st_mode))
        return refuse(QStringLiteral("不是一般檔案"));
    const int sourceHandle = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (sourceHandle < 0)
        return refuse(systemError(errno));
    QFile source;
    if (!source.open(sourceHandle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(sourceHandle);
        return refuse(source.errorString());
    }
    struct stat opened {};
    if (::fstat(sourceHandle, &opened) != 0 || !sameFile(opened, named))
        return refuse(QStringLiteral("檔案在儲存時被換掉"));
    const Rewrite rewrite = plan(source);

    const QFileInfo info(path);
    QTemporaryFile target(info.absolutePath() + u'/' + copyPrefix(info) + QString(kCopySuffixLength, u'X'));
    if (!target.open())
        return refuse(target.errorString());
    struct stat made {};
    if (::fstat(target.handle(), &made) != 0)
        return refuse(systemError(errno));
    removeStaleCopies(info, made.st_mtim);
    if (target.write(rewrite.head) != rewrite.head.size())
        return refuse(writeFailure(target));
    QString why;
    if (!copyPieces(source, rewrite.from, rewrite.to - rewrite.from, target, pump, &why))
        return refuse(why);
    if (target.write(rewrite.tail) != rewrite.tail.size() || !target.flush())
        return refuse(writeFailure(target));
    if (::fsync(target.handle()) != 0)
        return refuse(systemError(errno));

    const bool replaceByName = opened.st_nlink == 1 && carryAttributes(sourceHandle, target.handle(), opened);
    if (replaceByName) {
        struct stat now {};
        if (::lstat(native.constData(), &now) != 0 || !sameFile(now, opened))
            return refuse(QStringLiteral("檔案在儲存時被換掉"));
        if (::rename(QFile::encodeName(target.fileName()).constData(), native.constData()) != 0)
            return refuse(systemError(errno));
        target.setAutoRemove(false);
        const int folder = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);  // the rename itself reaches the disk
            ::close(folder);
        }
        return true;
    }

    // In place: the same file, reached again without following links.
    const int writeHandle = ::open(native.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (writeHandle < 0)
        return refuse(systemError(errno));
    QFile inPlace;
    if (!inPlace.open(writeHandle, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(writeHandle);
        return refuse(inPlace.errorString());
    }
    struct stat writing {};
    if (::fstat(writeHandle, &writing) != 0 || !sameFile(writing, opened))
        return refuse(QStringLiteral("檔案在儲存時被換掉"));
    // Reserving the room first turns a full disk into a failure before the first byte of
    // the old file is overwritten.
    const int reserved = ::posix_fallocate(writeHandle, 0, off_t(target.size()));
    if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL)
        return refuse(systemError(reserved));
    if (!copyPieces(target, 0, target.size(), inPlace, pump, &why) || !inPlace.resize(target.size())
        || ::fsync(writeHandle) != 0) {
        target.setAutoRemove(false);
        if (why.isEmpty())
            why = inPlace.errorString();
        // The copy now holds the only whole version of the file: it leaves the names later
        // saves clear.
        QString kept = target.fileName();
        const QString keptName = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".sonelle-kept-")
                                 + kept.right(kCopySuffixLength);
        if (::renameat2(AT_FDCWD, QFile::encodeName(kept).constData(), AT_FDCWD, QFile::encodeName(keptName).constData(),
                        RENAME_NOREPLACE) == 0)
            kept = keptName;
        return refuse(QStringLiteral("%1；完整的新內容保存在 %2").arg(why, kept));
    }
    return true;
}

}  // namespace

const QStringList& TagWriteTypeNames()
{
    static const QStringList names = {QStringLiteral("ID3v2.3"), QStringLiteral("ID3v2.4"),
                                      QStringLiteral("APEv2"), QStringLiteral("ID3v2.3-APE-v2"),
                                      QStringLiteral("ID3v2.4-APE-v2")};
    return names;
}

TagTargets tagTargetsFor(const QString& path, int writeType)
{
    const QString extension = path.mid(PathWithoutExtension(path).size() + 1).toUpper();
    static const QStringList kByWriteType = {"MP1", "MP2", "MP3", "TTA"};
    static const QStringList kApeOnly = {"APE", "MPC", "WV", "OFR", "TAK", "SPX"};
    if (kApeOnly.contains(extension))
        return {0, true};
    if (!kByWriteType.contains(extension))
        return {};
    switch (writeType) {
    case kWriteId3v23: return {3, false};
    case kWriteId3v24: return {4, false};
    case kWriteApe: return {0, true};
    case kWriteId3v23Ape: return {3, true};
    case kWriteId3v24Ape: return {4, true};
    default: return {};
    }
}

bool IsFileLocked(const QString& path, const QStringList& filesInPlay)
{
    const QString self = identity(path);
    for (const QString& playing : filesInPlay) {
        if (!playing.isEmpty() && identity(playing) == self)
            return true;
    }
    if (!QFileInfo(path).isFile())
        return true;
    QFile file(path);
    return !file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly);
}

TagSaveResult SaveTags(const QString& path, const TagFields& fields, int writeType,
                       const QStringList& filesInPlay, const PumpEvents& pump)
{
    if (IsFileLocked(path, filesInPlay))
        return {TagSaveResult::InUse, QString::fromUtf8(kFileInUseMessage)};
    const TagTargets targets = tagTargetsFor(path, writeType);
    if (!targets.writes())
        return {TagSaveResult::NotTagged, {}};
    QString error;
    const bool saved = rewriteFile(
        path,
        [&](QFile& source) {
            const TagSpans spans = MeasureTags(source);
            Rewrite rewrite;
            if (targets.id3Version)
                rewrite.head = buildId3v2Tag(fields, targets.id3Version);
            rewrite.from = spans.audioStart();
            rewrite.to = spans.audioEnd();
            if (targets.ape)
                rewrite.tail = buildApeTag(fields);
            return rewrite;
        },
        pump, &error);
    if (!saved)
        return {TagSaveResult::Failed, failureText(error)};
    return {TagSaveResult::Saved, {}};
}

bool StripTags(const QString& path, const PumpEvents& pump)
{
    return rewriteFile(
        path,
        [](QFile& source) {
            const TagSpans spans = MeasureTags(source);
            return Rewrite{{}, spans.audioStart(), spans.audioEnd(), {}};
        },
        pump, nullptr);
}

bool WriteId3v2Tag(const QString& path, const TagFields& fields, int version)
{
    return rewriteFile(
        path,
        [&](QFile& source) { return Rewrite{buildId3v2Tag(fields, version), 0, source.size(), {}}; },
        {}, nullptr);
}

bool AppendApeTag(const QString& path, const TagFields& fields)
{
    return rewriteFile(
        path, [&](QFile& source) { return Rewrite{{}, 0, source.size(), buildApeTag(fields)}; },
        {}, nullptr);
}

QString BackupName(const QString& path)
{
    const QString stem = PathWithoutExtension(path);
    const QString extension = path.mid(stem.size());  // with its ".", or empty
    for (int n = 0;; ++n) {
        const QString candidate = stem + QStringLiteral("_old") + (n ? QString::number(n) : QString()) + extension;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

}  // namespace sonelle
