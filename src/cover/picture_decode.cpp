/*
 * Turns encoded bytes or a file into a QImage through one shared routine. The two entry points
 * bound the encoded size and open a device; the shared routine then checks the format and the size
 * stated in the header before any pixels are read.
 */
#include "cover/picture_decode.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace sonelle {

namespace {

// The formats a cover may come in; nothing else is handed to a decoder.
bool isCoverFormat(const QByteArray& format)
{
    return format == "jpeg" || format == "jpg" || format == "png" || format == "gif" || format == "bmp"
           || format == "ico";
}

QImage decode(QIODevice& device, QSize scaledTo)
{
    QImageReader reader(&device);
    // Makes the bytes alone choose the decoder, so a PNG named cover.jpg is still read as a PNG.
    reader.setDecideFormatFromContent(true);
    if (!isCoverFormat(reader.format()))
        return {};
    const QSize size = reader.size();
    // A format that cannot tell its size in advance gives an invalid one and is refused too; 8000
    // x 8000 passes, 8001 on either side does not.
    if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
        return {};
    // What a picture of the largest size takes decoded (32-bit pixels), in MiB.
    reader.setAllocationLimit(int(qint64(kMaxPictureSide) * kMaxPictureSide * 4 / (1024 * 1024)) + 1);
    if (scaledTo.isValid())
        reader.setScaledSize(scaledTo);
    QImage image = reader.read();
    if (!image.isNull() && scaledTo.isValid() && image.size() != scaledTo)
        image = image.scaled(scaledTo, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

}  // namespace

QImage LoadPictureFromBytes(QByteArrayView bytes, QSize scaledTo)
{
    if (bytes.isEmpty() || bytes.size() > kMaxPictureBytes)
        return {};
    QByteArray copy = bytes.toByteArray();
    // QBuffer keeps a pointer to copy, so copy must live until decode() returns.
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    return decode(buffer, scaledTo);
}

QImage LoadPictureFromPath(const QString& path, QSize scaledTo)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0 || file.size() > kMaxPictureBytes)
        return {};
    return decode(file, scaledTo);
}

}  // namespace sonelle
