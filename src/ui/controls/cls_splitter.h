#pragma once

#include "ui/controls/gx_subclass.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace sonelle {

// A vertical bar between a left and a right pane inside a container. Dragging the bar
// moves only the bar; on release the panes take their new widths and DragEnd is raised
// (the window lays itself out again). When the container is resized the left pane keeps
// its share of the width. UI thread only.
class clsSplitter : public QObject, private GXISubclass {
    Q_OBJECT
public:
    static constexpr int kBarWidth = 4;

    explicit clsSplitter(QObject* parent = nullptr);
    ~clsSplitter() override;

    // The limit of the left pane's starting width, and what the drag leaves to the right
    // of the bar; set before SetControls.
    int Max() const { return m_max; }
    void setMax(int max) { m_max = max; }
    bool SetControls(QWidget* container, QWidget* left, QWidget* right, QWidget* bar, int leftWidth);
    // The left pane's share of the container's width.
    double share() const { return m_share; }
    bool dragging() const { return m_dragging; }

signals:
    void DragEnd();

private:
    void WndProc(bool bBefore, bool& bHandled, int& lReturn, QObject* hWnd, QEvent::Type uMsg,
                 QEvent* event, int& lParamUser) override;
    void place(int leftWidth);
    void paintBar(bool dragging);

    QPointer<QWidget> m_container;
    QPointer<QWidget> m_left;
    QPointer<QWidget> m_right;
    QPointer<QWidget> m_bar;
    GXMSubclass m_hook;
    int m_max = 0;
    bool m_dragging = false;
    double m_share = 0;
};

}  // namespace sonelle
