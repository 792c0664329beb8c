/*
 * Shows one line of lyric text on black and reports right clicks on it. DrawCenteredText stores
 * the text and asks for a repaint, and paintEvent draws whatever is stored by then. textOrigin
 * repeats the centring for the accessible interface, so it has to use the same font and alignment
 * as the painting.
 */
#include "ui/lyrics/lyric_line.h"

#include "ui/main/accessible_text_line.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

namespace sonelle {

namespace {

// DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP: one line, centred both ways, drawn
// past the rectangle's edges when it is wider.
constexpr int kCentredLine = Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip;

}  // namespace

LyricLine::LyricLine(Kind kind, QWidget* parent) : QWidget(parent), m_kind(kind)
{
    installAccessibleTextLine<LyricLine>();
    setFont(lineFont(kind == Kind::Current));
    resize(kWidth, kHeight);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, kind == Kind::Previous ? kPreviousColor : kNextColor);
    setPalette(black);
    // Qt no longer clears the background for this widget; the fillRect in paintEvent must cover
    // it, or old text stays visible.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QFont LyricLine::lineFont(bool bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Noto Sans CJK TC")});
    font.setPointSize(12);
    font.setBold(bold);
    return font;
}

void LyricLine::DrawCenteredText(const QString& text)
{
    // An unchanged text stops here, so repeated calls neither repaint nor announce it again.
    if (text == m_text)
        return;
    const QString previous = std::exchange(m_text, text);
    update();
    announceTextChange(this, previous, m_text);
}

QPoint LyricLine::textOrigin() const
{
    const QFontMetrics metrics(font());
    // In a 300 px box, text 200 px wide starts at 50; text 340 px wide starts at -20, left of the
    // box.
    return {(width() - metrics.horizontalAdvance(m_text)) / 2, (height() - metrics.height()) / 2};
}

void LyricLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_text.isEmpty())
        return;
    painter.setFont(font());
    if (m_kind == Kind::Current) {
        painter.setPen(kEdgeColor);
        painter.drawText(QRect(0, 0, width() + 1, height() + 1), kCentredLine, m_text);
        painter.setPen(kCurrentColor);
    } else {
        painter.setPen(palette().color(QPalette::WindowText));
    }
    painter.drawText(rect(), kCentredLine, m_text);
}

void LyricLine::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        emit rightClicked(event->globalPosition().toPoint());
    event->accept();
}

}  // namespace sonelle
