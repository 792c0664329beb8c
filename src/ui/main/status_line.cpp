#include "ui/main/status_line.h"

#include "ui/main/accessible_text_line.h"

#include <QFontMetrics>
#include <QPainter>

#include <utility>

namespace sonelle {

StatusLine::StatusLine(QWidget* parent) : QWidget(parent)
{
    installAccessibleTextLine<StatusLine>();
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
    announceTextChange(this, previous, m_text);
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
