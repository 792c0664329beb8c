/*
 * Cuts picture strips into equally wide pixmaps and hands them out by number. Numbers stay valid
 * because images are only appended.
 */
#include "ui/controls/image_list.h"

namespace sonelle {

int ImageList::addBitmap(const QImage& strip, const QColor& maskColor)
{
    const int width = m_size.width();
    if (strip.isNull() || width <= 0 || strip.width() < width)
        return -1;
    QImage image = strip.convertToFormat(QImage::Format_ARGB32);
    // Alpha is left out of the comparison, so a pixel matches by its colour alone.
    const QRgb mask = maskColor.rgb() & 0xFFFFFF;
    if (maskColor.isValid()) {
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if ((line[x] & 0xFFFFFF) == mask)
                    line[x] = 0;
            }
        }
    }
    const int first = count();
    // A strip 70 pixels wide cut at width 16 gives four images, from 0, 16, 32 and 48; the last 6
    // pixels are dropped.
    for (int x = 0; x + width <= image.width(); x += width)
        m_images.push_back(QPixmap::fromImage(image.copy(x, 0, width, std::min(image.height(), m_size.height()))));
    return count() > first ? first : -1;
}

QPixmap ImageList::image(int index) const
{
    return index >= 0 && index < count() ? m_images[size_t(index)] : QPixmap();
}

}  // namespace sonelle
