#include "ui/main/status_line.h"

#include "ui/main/accessible_text_line.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

#include <utility>

namespace sonelle {

namespace {

// The laid-out line of `text`: its height and ascent take in the fallback face of any
// Han characters, which stand taller than the Latin face.
struct LineBox {
    qreal width = 0;
    qreal height = 0;
    qreal ascent = 0;
};

LineBox measureLine(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return {};
    return {line.naturalTextWidth(), line.height(), line.ascent()};
}

}  // namespace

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

void StatusLine::setPlacement(Placement placement)
{
    m_placement = placement;
    update();
}

QPoint StatusLine::textOrigin() const
{
    if (m_placement == Placement::TopLeft)
        return {kTextLeft, kTextTop};
    const LineBox box = measureLine(m_text, font());
    return {width() - kTextRight - qCeil(box.width), qRound((height() - box.height) / 2)};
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
    if (m_placement == Placement::TopLeft) {
        painter.drawText(QPoint(kTextLeft, kTextTop + QFontMetrics(font()).ascent()), m_text);
        return;
    }
    const QPoint origin = textOrigin();
    painter.drawText(QPointF(origin.x(), origin.y() + measureLine(m_text, font()).ascent), m_text);
}

}  // namespace sonelle
