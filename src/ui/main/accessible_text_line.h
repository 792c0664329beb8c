#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QString>

#include <algorithm>

namespace sonelle {

// A custom-drawn line of text as assistive technologies read it: its name is the text
// (or, while empty, the widget's accessible name), and the text interface gives the
// characters and where they are on screen, so screen readers and desktop automation
// read what is drawn. Nothing is selectable and there is no caret.
//
// Line must offer: QString text() const; QAccessible::Role accessibleRole() const;
// QPoint textOrigin() const (the top-left corner of the first character, in widget
// pixels); and its font() is the one it draws with. Window thread only.
template <typename Line>
class AccessibleTextLine : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit AccessibleTextLine(Line* line) : QAccessibleWidget(line, line->accessibleRole()) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && !line()->text().isEmpty())
            return line()->text();
        return QAccessibleWidget::text(kind);
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    void scrollToSubstring(int, int) override {}

    QString text(int startOffset, int endOffset) const override
    {
        const QString all = line()->text();
        startOffset = std::clamp(startOffset, 0, int(all.size()));
        endOffset = endOffset < 0 ? int(all.size()) : std::clamp(endOffset, startOffset, int(all.size()));
        return all.mid(startOffset, endOffset - startOffset);
    }

    int characterCount() const override { return int(line()->text().size()); }

    // Screen coordinates; an empty rectangle for an offset outside the text.
    QRect characterRect(int offset) const override
    {
        const QString all = line()->text();
        if (offset < 0 || offset >= all.size())
            return {};
        const QFontMetrics metrics(line()->font());
        const QPoint origin = line()->textOrigin();
        const QRect local(origin.x() + metrics.horizontalAdvance(all.left(offset)), origin.y(),
                          metrics.horizontalAdvance(all.mid(offset, 1)), metrics.height());
        return QRect(line()->mapToGlobal(local.topLeft()), local.size());
    }

    int offsetAtPoint(const QPoint& screenPoint) const override
    {
        const QPoint point = line()->mapFromGlobal(screenPoint);
        const QString all = line()->text();
        const int left = line()->textOrigin().x();
        if (!line()->rect().contains(point) || point.x() < left)
            return -1;
        const QFontMetrics metrics(line()->font());
        for (int offset = 0; offset < all.size(); ++offset) {
            if (point.x() < left + metrics.horizontalAdvance(all.left(offset + 1)))
                return offset;
        }
        return -1;
    }

    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        if (offset < 0 || offset > *endOffset)
            *startOffset = *endOffset = -1;
        return {};
    }

private:
    Line* line() const { return static_cast<Line*>(widget()); }
};

template <typename Line>
QAccessibleInterface* accessibleTextLine(const QString& className, QObject* object)
{
    if (className == QLatin1String(Line::staticMetaObject.className()) && object->isWidgetType())
        return new AccessibleTextLine<Line>(static_cast<Line*>(object));
    return nullptr;
}

// Makes every Line appear as an AccessibleTextLine; call it from Line's constructor (the
// factory is installed once per process, on the window thread).
template <typename Line>
void installAccessibleTextLine()
{
    static const bool installed = (QAccessible::installFactory(accessibleTextLine<Line>), true);
    (void)installed;
}

// Tells assistive technologies that a line's text changed from `previous`.
inline void announceTextChange(QObject* line, const QString& previous, const QString& now)
{
    QAccessibleEvent nameChanged(line, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&nameChanged);
    QAccessibleTextUpdateEvent textChanged(line, 0, previous, now);
    QAccessible::updateAccessibility(&textChanged);
}

}  // namespace sonelle
