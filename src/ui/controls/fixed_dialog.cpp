/*
 * Pins a dialog to one client size and places it over its owner. setDesignSize stores that size
 * and has to come before showModalCentred, which centres by the current width and height;
 * resizeEvent later compares each new size with the stored one. nameHostBoxes works on the
 * children present when it is called, so it belongs after the controls are built.
 */
#include "ui/controls/fixed_dialog.h"

#include "core/window_placement.h"

#include <QAbstractButton>
#include <QLabel>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace sonelle {

FixedDialog::FixedDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
}

void FixedDialog::setDesignSize(int widthTwips, int heightTwips)
{
    // An outer size of 400 by 300 pixels gives 394 by 269: 3 off each edge and 25 more for the
    // caption.
    m_fixedSize = QSize(pixelsFromTwips(widthTwips) - 2 * kBorderPixels,
                        pixelsFromTwips(heightTwips) - 2 * kBorderPixels - kCaptionPixels);
    setFixedSize(m_fixedSize);
}

void FixedDialog::showModalCentred()
{
    setWindowModality(Qt::ApplicationModal);
    if (QWidget* owner = parentWidget(); owner && owner->isVisible()) {
        const QRect frame = owner->frameGeometry();
        QPoint corner = frame.center() - QPoint(width() / 2, height() / 2);
        // Kept on the owner's screen when the owner is smaller than the dialog or near
        // an edge.
        if (const QScreen* screen = owner->screen()) {
            const QRect area = screen->availableGeometry();
            // std::max keeps the upper bound from falling below the lower one, which std::clamp
            // does not allow; a dialog wider than the screen starts at its left edge.
            corner.setX(std::clamp(corner.x(), area.left(), std::max(area.left(), area.right() + 1 - width())));
            corner.setY(std::clamp(corner.y(), area.top(), std::max(area.top(), area.bottom() + 1 - height())));
        }
        move(corner);
    }
    show();
    raise();
    activateWindow();
}

void FixedDialog::nameHostBoxes()
{
    for (QWidget* host : findChildren<QWidget*>()) {
        // Comparing meta-objects exactly, rather than casting, leaves out controls, which are
        // QWidgets too.
        if (host->metaObject() != &QWidget::staticMetaObject || !host->accessibleName().isEmpty())
            continue;
        const QList<QWidget*> controls = host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        if (controls.size() != 1)
            continue;
        QWidget* control = controls.front();
        QString name = control->accessibleName();
        if (name.isEmpty()) {
            if (const auto* button = qobject_cast<QAbstractButton*>(control))
                name = button->text();
            else if (const auto* label = qobject_cast<QLabel*>(control))
                name = label->text();
        }
        host->setAccessibleName(name);
    }
}

void FixedDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Deferred to the event loop so that no resize starts inside this one; with `this` as context,
    // the call is dropped if the dialog is destroyed first.
    if (!m_fixedSize.isEmpty() && event->size() != m_fixedSize)
        QTimer::singleShot(0, this, [this] { resize(m_fixedSize); });
}

}  // namespace sonelle
