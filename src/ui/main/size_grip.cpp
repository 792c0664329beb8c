#include "ui/main/size_grip.h"
#include "ui/main/accessible_role.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace sonelle {

namespace {

// Dots are 4 px apart, the last 3 px from the right and bottom edges.
constexpr int kDotOffsets[3] = {11, 7, 3};

}  // namespace

SizeGrip::SizeGrip(QWidget* parent) : QWidget(parent)
{
    installAccessibleRole<SizeGrip, QAccessible::Grip>();
    setAccessibleName(QStringLiteral("調整視窗大小"));
    setCursor(Qt::SizeFDiagCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SizeGrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    // Column c (0..2) holds its lowest c + 1 dots: a triangle pointing at the corner. Each
    // dot is a 2 x 2 grey box over a white one moved 1 px right and down.
    for (int column = 0; column < 3; ++column) {
        const int x = width() - kDotOffsets[column];
        for (int row = 2 - column; row < 3; ++row) {
            const int y = height() - kDotOffsets[row];
            painter.fillRect(x + 1, y + 1, 2, 2, kDotLightColor);
            painter.fillRect(x, y, 2, 2, kDotColor);
        }
    }
}

void SizeGrip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    QWindow* handle = window()->windowHandle();
    if (handle && handle->startSystemResize(Qt::RightEdge | Qt::BottomEdge))
        return;
    // No window manager help (none running, or a platform without it): resize by hand.
    m_following = true;
    m_pressGlobal = event->globalPosition().toPoint();
    m_startSize = window()->size();
}

void SizeGrip::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_following || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    const QPoint moved = event->globalPosition().toPoint() - m_pressGlobal;
    // The window's own minimum size and resize handling still apply.
    window()->resize(m_startSize.width() + moved.x(), m_startSize.height() + moved.y());
}

void SizeGrip::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_following || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    m_following = false;
}

}  // namespace sonelle
