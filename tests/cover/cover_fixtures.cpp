/*
 * Builds the pictures and tags that the cover tests use as input, and compares colours after lossy
 * compression. The builders nest: JPEG bytes go into a picture frame body, and that body goes into
 * a complete ID3v2 tag. Nothing is kept between calls.
 */
#include "cover_fixtures.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <cstdlib>

namespace sonelle::testing {

QByteArray jpegOf(QColor colour, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    return bytes;
}

bool writeJpeg(const QString& path, QColor colour)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(jpegOf(colour)) > 0;
}

QByteArray apicPayload(const QByteArray& picture, bool utf16Description)
{
    QByteArray payload;
    payload += char(utf16Description ? 1 : 0);
    payload += QByteArray("image/jpeg") + '\0';
    payload += char(3);
    if (utf16Description)
        payload += QByteArray("\xFF\xFE") + QByteArray(2, '\0');  // an empty description
    else
        payload += QByteArray("cover") + '\0';
    return payload + picture;
}

QByteArray id3Tag(int version, const QByteArray& frameId, const QByteArray& frameBody, int padding)
{
    const auto sizeBytes = [](quint32 size, bool syncsafe) {
        QByteArray out(4, '\0');
        // Fills from the last byte, so the result is big-endian. A size of 200 gives 00 00 00 C8
        // plain and 00 00 01 48 syncsafe, with 7 bits to a byte.
        for (int i = 3; i >= 0; --i) {
            out[i] = char(syncsafe ? (size & 0x7F) : (size & 0xFF));
            size >>= syncsafe ? 7 : 8;
        }
        return out;
    };
    const QByteArray frame = frameId + sizeBytes(quint32(frameBody.size()), version == 4) + QByteArray(2, '\0') + frameBody;
    // The tag size taken from this body counts the frame and its padding, but not the tag's own
    // 10-byte header.
    const QByteArray body = frame + QByteArray(padding, '\0');
    return QByteArray("ID3") + char(version) + char(0) + char(0) + sizeBytes(quint32(body.size()), true) + body;
}

QColor centreColour(const QImage& image)
{
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

bool nearColour(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 && std::abs(a.blue() - b.blue()) < 24;
}

}  // namespace sonelle::testing
