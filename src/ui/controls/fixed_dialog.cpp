#include "ui/controls/fixed_dialog.h"

#include "core/window_placement.h"

#include <QResizeEvent>
#include <QTimer>

namespace sonelle {

FixedDialog::FixedDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
}

void FixedDialog::setDesignSize(int widthTwips, int heightTwips)
{
    m_fixedSize = QSize(pixelsFromTwips(widthTwips) - 2 * kBorderPixels,
                        pixelsFromTwips(heightTwips) - 2 * kBorderPixels - kCaptionPixels);
    setFixedSize(m_fixedSize);
}

void FixedDialog::showModalCentred()
{
    setWindowModality(Qt::ApplicationModal);
    if (QWidget* owner = parentWidget(); owner && owner->isVisible()) {
        const QRect frame = owner->frameGeometry();
        move(frame.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    activateWindow();
}

void FixedDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (!m_fixedSize.isEmpty() && event->size() != m_fixedSize)
        QTimer::singleShot(0, this, [this] { resize(m_fixedSize); });
}

}  // namespace sonelle
