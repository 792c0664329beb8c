#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <QString>

namespace sonelle {

// Pictures larger than these are refused before they are decoded: a cover is never
// this large, and a hostile file must not make the player allocate by its header.
inline constexpr qint64 kMaxPictureBytes = 32 * 1024 * 1024;  // encoded size
inline constexpr int kMaxPictureSide = 8000;                  // pixels, either side

// Decodes a picture (JPEG, PNG, GIF, BMP or ICO, told by its content) from memory or
// from a local file. `scaledTo`, when valid, is the size wanted: the picture is
// stretched to it (JPEGs decode directly at about that size, which is much cheaper).
// A null image when the bytes are no such picture, are cut short, are larger than the
// bounds above, or the file cannot be read. Any thread.
QImage LoadPictureFromBytes(QByteArrayView bytes, QSize scaledTo = {});
QImage LoadPictureFromPath(const QString& path, QSize scaledTo = {});

}  // namespace sonelle
