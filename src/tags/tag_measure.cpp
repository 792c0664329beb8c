#include "tags/tag_measure.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QtEndian>

namespace sonelle {
namespace {

constexpr qint64 kId3v2HeaderBytes = 10;
constexpr qint64 kId3v1Bytes = 128;
constexpr qint64 kApeFrameBytes = 32;  // the size of an APEv2 header and of its footer

QByteArray readAt(QIODevice& device, qint64 offset, qint64 count)
{
    if (offset < 0 || !device.seek(offset))
        return {};
    QByteArray bytes = device.read(count);
    return bytes.size() == count ? bytes : QByteArray();
}

qint64 measureLeading(QIODevice& device, qint64 fileBytes)
{
    const QByteArray header = readAt(device, 0, kId3v2HeaderBytes);
    if (!header.startsWith("ID3"))
        return 0;
    const auto b = [&](int i) { return static_cast<qint64>(static_cast<quint8>(header[i])); };
    const qint64 length = (b(6) << 21) + (b(7) << 14) + (b(8) << 7) + b(9) + kId3v2HeaderBytes;
    return length <= fileBytes ? length : 0;
}

qint64 measureApe(QIODevice& device, qint64 end)
{
    const QByteArray footer = readAt(device, end - kApeFrameBytes, kApeFrameBytes);
    if (!footer.startsWith("APETAGEX"))
        return 0;
    const qint64 size = qFromLittleEndian<quint32>(footer.constData() + 12);
    const qint64 headerAt = end - size - kApeFrameBytes;
    if (size < kApeFrameBytes || headerAt < 0)
        return 0;
    return readAt(device, headerAt, 8) == "APETAGEX" ? size + kApeFrameBytes : 0;
}

}  // namespace

TagSpans MeasureTags(QIODevice& device)
{
    TagSpans spans;
    spans.fileBytes = device.size();
    if (spans.fileBytes <= 0)
        return spans;
    if (spans.fileBytes >= kId3v1Bytes && readAt(device, spans.fileBytes - kId3v1Bytes, 3) == "TAG")
        spans.id3v1 = kId3v1Bytes;
    spans.ape = measureApe(device, spans.fileBytes - spans.id3v1);
    spans.leading = measureLeading(device, spans.fileBytes);
    // The trailing tags are framed by markers at both ends; a leading size that runs
    // into them is the damaged one.
    if (spans.leading > spans.audioEnd())
        spans.leading = 0;
    return spans;
}

TagSpans MeasureTags(const QString& path)
{
    // Regular files only: opening a named pipe would wait for a writer forever.
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    return MeasureTags(file);
}

qint64 LeadingTagLength(const QString& path)
{
    return MeasureTags(path).leading;
}

TrailingTags TrailingTagLength(const QString& path)
{
    const TagSpans spans = MeasureTags(path);
    return {spans.id3v1, spans.ape};
}

}  // namespace sonelle
