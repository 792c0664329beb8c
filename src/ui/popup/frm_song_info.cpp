/*
 * Draws the song popup and drives it with two sets of tasks on one Timeline, the countdown ticks
 * and the fade steps. FormTime starts both; when the countdown reaches zero, Timer1_Timer starts
 * the fade-out, whose last step hides the window, drops the picture and emits fadedOut. The tasks
 * capture this, so their ids are kept, and pending ones are cancelled before a new set starts and
 * in the destructor. FormTime does not position the window, so Form_Load comes first.
 */
#include "ui/popup/frm_song_info.h"

#include "core/window_placement.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QToolTip>

#include <algorithm>

namespace sonelle {

namespace {

QFont popupFont()
{
    // "Tahoma" 8.25 bold.
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Noto Sans CJK TC")});
    font.setPointSizeF(8.25);
    font.setBold(true);
    return font;
}

// The text arrives with CR LF line ends, while the font metrics and the painter break lines at LF.
QString displayLines(const QString& text)
{
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return lines;
}

}  // namespace

frmSongInfo::frmSongInfo(engine::Timeline& timeline, QWidget* parent)
    : QWidget(parent,
              Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_timeline(timeline),
      picMain(new QLabel(this))
{
    setObjectName(QStringLiteral("frmSongInfo"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFont(popupFont());
    // Three lines of Han text, the tallest the block has to hold, clear of the border.
    const QString tallest = QStringLiteral("國\n國\n國");
    // The height of 10000 px only gives the measurement room; what counts is the height that comes
    // back.
    const QRect needed = QFontMetrics(font()).boundingRect(QRect(0, 0, kSize.width(), 10000), Qt::AlignHCenter, tallest);
    // If three lines measure 45 px, the block is max(40, 45 + 3) = 48 and the window 215 - 40 + 48
    // = 223 px high. The text still starts at 223 - 48 = 175, just under the picture, which ends
    // at 4 + 170 = 174.
    m_textBlock = std::max(kTextFromBottom, needed.height() + kTextBottomMargin);
    setFixedSize(kSize.width(), kSize.height() - kTextFromBottom + m_textBlock);
    setPalette(QToolTip::palette());
    setAutoFillBackground(true);
    setAccessibleName(QStringLiteral("歌曲資訊"));
    picMain->setObjectName(QStringLiteral("picMain"));
    picMain->setGeometry(kPictureRect);
    picMain->setScaledContents(true);
    picMain->setAccessibleName(QStringLiteral("封面"));
}

frmSongInfo::~frmSongInfo()
{
    // The timeline outlives the window, so a task left on it would call into a destroyed object.
    cancelFade();
    if (m_timerTask)
        m_timeline.cancel(m_timerTask);
}

// Adds the width to x() because QRect::right() lies one pixel short of the true right border; the
// same goes for the bottom.
QPoint frmSongInfo::cornerOf(const QRect& available, QSize size)
{
    const int edge = pixelsFromTwips(kEdgeTwips);
    return {available.x() + available.width() - edge - size.width(),
            available.y() + available.height() - edge - size.height()};
}

void frmSongInfo::Form_Load()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(cornerOf(screen->availableGeometry(), size()));
    setAlpha(0);
}

void frmSongInfo::FormTime(const QString& text)
{
    startTimer1();
    m_countdown = kCountdown;
    m_text = text;
    setAccessibleDescription(displayLines(text));
    // Made transparent before show(), so the window does not flash up at an earlier alpha.
    setAlpha(0);
    if (!isVisible())
        show();
    update();
    fade(kFadeIn.data(), int(kFadeIn.size()), 255, false);
}

// Arms a single tick in place of one still pending, so a new song gets its full time.
void frmSongInfo::startTimer1()
{
    if (m_timerTask)
        m_timeline.cancel(m_timerTask);
    m_timerTask = m_timeline.after(kTimerMs, [this] {
        // This task has already run, so its id is cleared first: startTimer1 then has nothing to
        // cancel, and timerEnabled() is false after the last tick.
        m_timerTask = 0;
        Timer1_Timer();
    });
}

void frmSongInfo::Timer1_Timer()
{
    // Starting from 2, the tick at 2000 ms leaves 1 and arms another; the tick at 4000 ms reaches
    // 0 and starts the fade-out.
    if (--m_countdown > 0) {
        startTimer1();
        return;
    }
    // The timer is off from here; a new song starts it again.
    fade(kFadeOut.data(), int(kFadeOut.size()), 0, true);
}

// Step i sets the i-th alpha i × kFadeStepMs after the start; after the last one the
// final alpha follows, or, fading out, the window hides. Every step is timed from the
// start, so late timers do not add up.
void frmSongInfo::fade(const int* steps, int count, int finalAlpha, bool hideAtEnd)
{
    // This also drops the hiding step of a fade-out under way, which would otherwise hide the
    // popup of the new song.
    cancelFade();
    setAlpha(steps[0]);
    // kFadeIn gives 0 at once, 40 after 30 ms, 240 after 180 ms and the final 255 after 210 ms.
    // kFadeOut starts at 200, reaches 0 after 150 ms and hides the window after 180 ms.
    for (int i = 1; i < count; ++i) {
        const int alpha = steps[i];
        m_fadeTasks.push_back(m_timeline.after(i * kFadeStepMs, [this, alpha] { setAlpha(alpha); }));
    }
    m_fadeTasks.push_back(m_timeline.after(count * kFadeStepMs, [this, finalAlpha, hideAtEnd] {
        m_fadeTasks.clear();
        if (!hideAtEnd) {
            setAlpha(finalAlpha);
            update();
            return;
        }
        // Hidden and emptied before the signal, so its receivers find the popup in its end state.
        hide();
        clearPicture();
        emit fadedOut();
    }));
}

void frmSongInfo::cancelFade()
{
    for (const engine::Timeline::TaskId task : m_fadeTasks)
        m_timeline.cancel(task);
    m_fadeTasks.clear();
}

void frmSongInfo::setAlpha(int alpha)
{
    // Stored even where the platform has no opacity, so alpha() follows the fade there too.
    m_alpha = alpha;
    // The off-screen platform of the tests has no window opacity (and says so each time).
    static const bool hasOpacity = QGuiApplication::platformName() != QLatin1String("offscreen");
    if (hasOpacity)
        setWindowOpacity(alpha / 255.0);
}

void frmSongInfo::setPicture(const QImage& picture)
{
    m_picture = picture;
    picMain->setPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
}

void frmSongInfo::clearPicture()
{
    setPicture({});
}

void frmSongInfo::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::ToolTipBase));
    // The fixed single border.
    painter.setPen(palette().color(QPalette::ToolTipText));
    // The outline of drawRect reaches one pixel past the given width and height, hence the -1.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (m_text.isEmpty())
        return;
    const QString lines = displayLines(m_text);
    const QFontMetrics metrics(font());
    const int textHeight = metrics.boundingRect(QRect(0, 0, width(), 10000), Qt::AlignHCenter, lines).height();
    painter.setPen(palette().color(QPalette::ToolTipText));
    // The top depends only on m_textBlock, so a text of one line starts at the same height as one
    // of three.
    painter.drawText(QRect(0, height() - m_textBlock, width(), textHeight), Qt::AlignHCenter | Qt::TextDontClip,
                     lines);
}

}  // namespace sonelle
