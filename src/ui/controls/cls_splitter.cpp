/*
 * Lays out two panes with a bar between them and follows mouse and resize events through a
 * subclass hook on the bar and the container. A drag moves the bar alone; the release passes its
 * position to the layout routine, which also records the left pane's share of the width. A
 * container resize multiplies that share by the new width and runs the same layout.
 */
#include "ui/controls/cls_splitter.h"

#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace sonelle {

clsSplitter::clsSplitter(QObject* parent) : QObject(parent) {}

clsSplitter::~clsSplitter()
{
    m_hook.Terminate();
}

bool clsSplitter::SetControls(QWidget* container, QWidget* left, QWidget* right, QWidget* bar, int leftWidth)
{
    if (!container || !left || !right || !bar)
        return false;
    // Hooks from an earlier call are dropped first, so the method can be called again with other
    // widgets.
    m_hook.Terminate();
    m_container = container;
    m_left = left;
    m_right = right;
    m_bar = bar;
    bar->setCursor(Qt::SplitHCursor);
    bar->setAutoFillBackground(true);
    paintBar(false);
    place(std::min(m_max, leftWidth));

    m_hook.Subclass(bar, this);
    m_hook.AddMessage(bar, QEvent::MouseButtonPress, GXMSubclass::kBefore);
    m_hook.AddMessage(bar, QEvent::MouseMove, GXMSubclass::kBefore);
    m_hook.AddMessage(bar, QEvent::MouseButtonRelease, GXMSubclass::kBefore);
    m_hook.Subclass(container, this);
    m_hook.AddMessage(container, QEvent::Resize, GXMSubclass::kAfter);
    return true;
}

void clsSplitter::place(int leftWidth)
{
    const int width = m_container->width();
    const int height = m_container->height();
    leftWidth = std::max(0, leftWidth);
    m_left->setGeometry(0, 0, leftWidth, height);
    m_bar->setGeometry(leftWidth, 0, kBarWidth, height);
    m_right->setGeometry(leftWidth + kBarWidth, 0, std::max(0, width - leftWidth - kBarWidth), height);
    // With a width of 1000 and leftWidth 300, the right pane starts at 304, is 696 wide, and the
    // share is 0.3; a resize to 500 then gives a left pane of 150. The test avoids dividing by a
    // zero width.
    m_share = width > 0 ? double(leftWidth) / width : 0;
}

void clsSplitter::paintBar(bool dragging)
{
    QPalette palette = m_bar->palette();
    palette.setColor(QPalette::Window, palette.color(dragging ? QPalette::Dark : QPalette::Button));
    m_bar->setPalette(palette);
}

void clsSplitter::WndProc(bool, bool&, int&, QObject* hWnd, QEvent::Type uMsg, QEvent* event, int&)
{
    if (!m_container || !m_left || !m_right || !m_bar)
        return;
    if (hWnd == m_container) {
        if (uMsg == QEvent::Resize)
            place(int(std::lround(m_container->width() * m_share)));
        return;
    }
    // The cast relies on SetControls hooking only mouse events on the bar.
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (uMsg) {
    case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::LeftButton) {
            m_dragging = true;
            paintBar(true);
        }
        break;
    case QEvent::MouseMove:
        if (m_dragging) {
            // The mouse position is relative to the bar, so adding the bar's x gives container
            // coordinates. In a container 800 wide with Max 200, a proposed 700 stops at 600.
            const int proposed = m_bar->x() + int(mouse->position().x());
            // The right limit leaves Max pixels right of the bar; it never passes 0, even
            // in a container narrower than Max.
            const int limit = std::max(0, m_container->width() - m_max);
            m_bar->move(proposed <= 0 ? 0 : std::min(proposed, limit), 0);
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_dragging && mouse->button() == Qt::LeftButton) {
            m_dragging = false;
            paintBar(false);
            // The panes are laid out before DragEnd, so its handlers see the new widths and share.
            place(m_bar->x());
            emit DragEnd();
        }
        break;
    default:
        break;
    }
}

}  // namespace sonelle
