#include "ui/main/status_line.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace sonelle {

namespace {

// The status line as a read-only status bar: its name is the current text, and the text
// interface gives the characters and where they are on screen, so screen readers and
// desktop automation read what is drawn.
class AccessibleStatusLine : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit AccessibleStatusLine(StatusLine* line) : QAccessibleWidget(line, line->accessibleRole()) {}

    QString text(QAccessible::Text kind) const override
    {
        // An empty line is still named, by what it is for.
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

    // Nothing is selectable and there is no caret.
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
        const int left = StatusLine::kTextLeft + metrics.horizontalAdvance(all.left(offset));
        const QRect local(left, StatusLine::kTextTop, metrics.horizontalAdvance(all.mid(offset, 1)),
                          metrics.height());
        return QRect(line()->mapToGlobal(local.topLeft()), local.size());
    }

    int offsetAtPoint(const QPoint& screenPoint) const override
    {
        const QPoint point = line()->mapFromGlobal(screenPoint);
        const QString all = line()->text();
        if (!line()->rect().contains(point) || point.x() < StatusLine::kTextLeft)
            return -1;
        const QFontMetrics metrics(line()->font());
        for (int offset = 0; offset < all.size(); ++offset) {
            if (point.x() < StatusLine::kTextLeft + metrics.horizontalAdvance(all.left(offset + 1)))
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
    StatusLine* line() const { return static_cast<StatusLine*>(widget()); }
};

QAccessibleInterface* accessibleStatusLine(const QString& className, QObject* object)
{
    if (className == QLatin1String(StatusLine::staticMetaObject.className()) && object->isWidgetType())
        return new AccessibleStatusLine(static_cast<StatusLine*>(object));
    return nullptr;
}

}  // namespace

StatusLine::StatusLine(QWidget* parent) : QWidget(parent)
{
    static const bool factoryInstalled = (QAccessible::installFactory(accessibleStatusLine), true);
    (void)factoryInstalled;
    setFixedHeight(kHeight);
    setFont(textFont());
    // The whole line is repainted each time.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QFont StatusLine::textFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Noto Sans CJK TC")});
    font.setPointSize(9);
    return font;
}

void StatusLine::ShowStatus(const QString& text)
{
    if (text == m_text)
        return;
    const QString previous = std::exchange(m_text, text);
    update();
    QAccessibleEvent nameChanged(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&nameChanged);
    QAccessibleTextUpdateEvent textChanged(this, 0, previous, m_text);
    QAccessible::updateAccessibility(&textChanged);
}

void StatusLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    if (m_text.isEmpty())
        return;
    painter.setFont(font());
    painter.setPen(kTextColor);
    // One line, never wrapped; what does not fit is cut by the widget's edge.
    painter.drawText(QPoint(kTextLeft, kTextTop + QFontMetrics(font()).ascent()), m_text);
}

}  // namespace sonelle
