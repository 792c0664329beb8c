#pragma once

#include <QAccessible>

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

namespace sonelle {

// The status line along the bottom of the main window: one line of blue text (the clock
// and stream details while playing, the stopped notice otherwise), drawn at x 2, y 1 and
// cut at the right edge; or, placed right (the playlist summary in the tab row), ending
// 5 px from the right edge and centred vertically. Its text is offered to assistive technologies as the name and the
// text of a status bar, and every change is announced.
//
// Window thread only.
class StatusLine : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 18;               // px
    static constexpr QColor kTextColor{0, 0, 255};
    static constexpr int kTextLeft = 2;              // px from the left edge
    static constexpr int kTextTop = 1;               // px from the top edge to the ascent's top
    static constexpr int kTextRight = 5;             // px from the right edge, placed right

    enum class Placement { TopLeft, RightCentred };

    explicit StatusLine(QWidget* parent = nullptr);

    // Replaces the line's text; the previous text is gone at the next paint.
    void ShowStatus(const QString& text);
    QString text() const { return m_text; }
    // What assistive technologies are told the line is: a status bar unless set (a line
    // of text elsewhere is a label); set it before the line is first shown.
    QAccessible::Role accessibleRole() const { return m_role; }
    void setAccessibleRole(QAccessible::Role role) { m_role = role; }
    void setPlacement(Placement placement);
    Placement placement() const { return m_placement; }
    // Where the text starts: the top-left corner of its first character.
    QPoint textOrigin() const;

    // "Tahoma" 9 pt, with a Traditional-Chinese face behind it for the Han characters.
    static QFont textFont();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QAccessible::Role m_role = QAccessible::StatusBar;
    Placement m_placement = Placement::TopLeft;
};

}  // namespace sonelle
