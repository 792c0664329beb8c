#pragma once

#include <QAccessible>
#include <QColor>
#include <QFont>
#include <QPoint>
#include <QString>
#include <QWidget>

namespace sonelle {

// One of the three lyric lines under the toolbar: a black box with one line of text
// centred in it (DrawCenteredText), never wrapped; text wider than the box runs past
// both edges. The current line is drawn twice, near white one pixel larger and then
// silver, which gives it a faint light edge. Its text is offered to assistive
// technologies as the name and text of a label. Window thread only.
class LyricLine : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Previous, Current, Next };

    static constexpr int kWidth = 300;  // px, until the layout widens it
    static constexpr int kHeight = 22;  // px
    static constexpr QColor kPreviousColor{0x40, 0x40, 0x40};
    static constexpr QColor kNextColor{0x80, 0x80, 0x80};
    static constexpr QColor kEdgeColor{0xF9, 0xF9, 0xF9};     // current line, first pass
    static constexpr QColor kCurrentColor{0xC0, 0xC0, 0xC0};  // current line, second pass

    explicit LyricLine(Kind kind, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    // Replaces what the box shows (the box is cleared first); an empty text clears it.
    void DrawCenteredText(const QString& text);
    void clear() { DrawCenteredText({}); }
    QString text() const { return m_text; }

    QAccessible::Role accessibleRole() const { return QAccessible::StaticText; }
    // Where the text starts: the top-left corner of its first character.
    QPoint textOrigin() const;

    // "Tahoma" 12 pt (bold for the current line), with a Traditional-Chinese face behind
    // it for the Han characters.
    static QFont lineFont(bool bold);

signals:
    // The right mouse button went down on the line, at this point of the screen.
    void rightClicked(QPoint globalPosition);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Kind m_kind;
    QString m_text;
};

}  // namespace sonelle
