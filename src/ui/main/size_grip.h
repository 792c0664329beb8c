#pragma once

#include <QColor>
#include <QPoint>
#include <QSize>
#include <QWidget>

namespace sonelle {

// The size grip in the status line's bottom-right corner: a triangle of six raised dots,
// a diagonal resize cursor, and a left-button press that resizes the top-level window from
// its bottom-right corner. The window manager does the resizing when it can; otherwise
// the grip follows the mouse itself until the button is released.
//
// Window thread only.
class SizeGrip : public QWidget {
    Q_OBJECT
public:
    static constexpr QColor kDotColor{0xB8, 0xB5, 0xA1};
    static constexpr QColor kDotLightColor{0xFF, 0xFF, 0xFF};

    explicit SizeGrip(QWidget* parent = nullptr);

    // Whether the last press is being followed here rather than by the window manager.
    bool followingMouse() const { return m_following; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_following = false;
    QPoint m_pressGlobal;  // screen position of the press
    QSize m_startSize;     // the window's size at the press
};

}  // namespace sonelle
