#pragma once

#include "ui/controls/cls_splitter.h"

#include <QObject>

class QWidget;

namespace sonelle {

// The container of one mode of the main window: a left and a right pane with a bar
// between them that the user drags. The left pane starts at the smaller of the limit and
// the stored position; the panes keep their shares when the container is resized. The
// rooms of the mode put their views into left() and right(). UI thread only.
class ModePane : public QObject {
    Q_OBJECT
public:
    struct Names {
        const char* container;
        const char* left;
        const char* bar;
        const char* right;
    };

    ModePane(QWidget* window, Names names, QObject* parent = nullptr);
    ~ModePane() override;

    // Places the panes and lets the bar be dragged; once the container has its size,
    // since the panes keep their shares of that width from then on.
    void createSplitter(int limit, int startLeft);

    QWidget* container() const { return m_container; }
    QWidget* left() const { return m_left; }
    QWidget* bar() const { return m_bar; }
    QWidget* right() const { return m_right; }
    // The bar's left edge in the container: what is stored at exit.
    int barLeft() const;

signals:
    // The user let go of the bar: the window lays itself out again.
    void dragEnded();

private:
    QWidget* m_container;
    QWidget* m_left;
    QWidget* m_bar;
    QWidget* m_right;
    clsSplitter m_splitter;
};

}  // namespace sonelle
