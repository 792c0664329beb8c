#pragma once

// Pictures and ID3v2 tags for the cover tests, made in memory.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

namespace sonelle::testing {

// A JPEG of one colour.
QByteArray jpegOf(QColor colour, int width = 64, int height = 64);
// Writes a JPEG of one colour; true when written.
bool writeJpeg(const QString& path, QColor colour);

// An APIC frame body: encoding byte, MIME type and NUL, picture type 3, description "cover"
// and its NUL (Latin-1), or an empty UTF-16 one (byte-order mark and two NULs), picture bytes.
QByteArray apicPayload(const QByteArray& picture, bool utf16Description = false);
// An ID3v2 tag of the given major version holding one frame (v2.3 frame sizes plain, v2.4
// syncsafe), followed by `padding` zero bytes.
QByteArray id3Tag(int version, const QByteArray& frameId, const QByteArray& frameBody, int padding = 16);

// The main colour of a picture (its centre pixel).
QColor centreColour(const QImage& image);
// Whether two colours are within what JPEG compression changes.
bool nearColour(QColor a, QColor b);

}  // namespace sonelle::testing
