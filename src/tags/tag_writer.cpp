#include "tags/tag_writer.h"

#include "core/path_ops.h"
#include "tags/tag_bytes.h"
#include "tags/tag_measure.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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

// Builds the new content of `path` beside it (in the same folder, so that the final
// rename is atomic) and renames it over the old file only when every byte is written and
// flushed to disk. `plan` sees the opened old file and decides what to keep.
template <typename Plan>
bool rewriteFile(const QString& path, Plan plan, const PumpEvents& pump, QString* error)
{
    const auto refuse = [&](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    // Regular files only: opening a named pipe would wait for a writer forever.
    if (!QFileInfo(path).isFile())
        return refuse(QStringLiteral("不是一般檔案"));
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        return refuse(source.errorString());
    const Rewrite rewrite = plan(source);
    QSaveFile target(path);
    const auto fail = [&](const QString& reason) {
        target.cancelWriting();
        if (error)
            *error = reason;
        return false;
    };
    // Unbuffered: the pieces are large, and a write error surfaces at once with its cause.
    if (!target.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(target.errorString());
    if (target.write(rewrite.head) != rewrite.head.size())
        return fail(writeFailure(target));
    if (!source.seek(rewrite.from))
        return fail(source.errorString());
    for (qint64 left = rewrite.to - rewrite.from; left > 0;) {
        const QByteArray piece = source.read(std::min(left, kCopyPieceBytes));
        if (piece.isEmpty())
            return fail(source.errorString().isEmpty() ? QStringLiteral("檔案讀取不完整") : source.errorString());
        if (target.write(piece) != piece.size())
            return fail(writeFailure(target));
        left -= piece.size();
        if (left > 0 && pump)
            pump();
    }
    if (target.write(rewrite.tail) != rewrite.tail.size())
        return fail(writeFailure(target));
    source.close();
    return target.commit() || refuse(target.errorString());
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
