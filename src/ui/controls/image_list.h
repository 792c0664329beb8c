#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QSize>

#include <vector>

namespace sonelle {

// Images of one size, numbered from 0 in the order they were added: the pictures of
// toolbar buttons, and (with width 0) the row height of a list.
class ImageList {
public:
    explicit ImageList(QSize imageSize) : m_size(imageSize) {}

    QSize imageSize() const { return m_size; }
    int count() const { return int(m_images.size()); }
    // Cuts a horizontal strip into images of the list's width and appends them; pixels of
    // the mask colour become transparent. Returns the number of the first added image,
    // -1 when none was added.
    int addBitmap(const QImage& strip, const QColor& maskColor);
    // The image with that number; a null pixmap for a bad number.
    QPixmap image(int index) const;

private:
    QSize m_size;
    std::vector<QPixmap> m_images;
};

}  // namespace sonelle
