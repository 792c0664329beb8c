#pragma once

#include "engine/timeline.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <array>
#include <vector>

class QLabel;

namespace sonelle {

// The song popup: a small window in the bottom-right corner of the screen's available
// area with the cover picture and three lines of text (title, artist, album), faded in
// when a song starts and out again a few seconds later. It never takes the focus and
// has no taskbar entry.
//
// Its times run on a Timeline (real time in the player, a manual one in tests): the
// fades are steps 30 ms apart, never a wait, and `Timer1` is a 2-second timer with a
// countdown of 2. Window thread only.
class frmSongInfo : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kSize{305, 215};            // outside size, px
    static constexpr QRect kPictureRect{65, 4, 170, 170};
    static constexpr int kTextFromBottom = 40;         // px from the bottom to the text's top, at least
    static constexpr int kTextBottomMargin = 3;        // px under the last line, border included
    static constexpr int kEdgeTwips = 10;              // from the right and bottom edges
    static constexpr int kTimerMs = 2000;
    static constexpr int kCountdown = 2;
    static constexpr int kFadeStepMs = 30;
    static constexpr std::array<int, 7> kFadeIn{0, 40, 80, 120, 160, 200, 240};  // then 255
    static constexpr std::array<int, 6> kFadeOut{200, 160, 120, 80, 40, 0};      // then hidden

    // `timeline` outlives the window.
    explicit frmSongInfo(engine::Timeline& timeline, QWidget* parent = nullptr);
    ~frmSongInfo() override;

    // Places the window in the corner of the primary screen's available area (the
    // screen without the taskbar and panels), fully transparent, not yet shown.
    void Form_Load();
    // Shows the window with `text` (lines joined by CR LF) and fades it in from alpha 0;
    // (re)starts Timer1 with its countdown. While the window shows, a new call redraws
    // the text and fades in again.
    void FormTime(const QString& text);

    // The picture control `picMain`: stretched to its square.
    void setPicture(const QImage& picture);
    void clearPicture();
    QImage picture() const { return m_picture; }

    QString text() const { return m_text; }
    int alpha() const { return m_alpha; }
    int countdown() const { return m_countdown; }
    bool timerEnabled() const { return m_timerTask != 0; }
    // Where a window of `size` goes on a screen whose available area is `available`.
    static QPoint cornerOf(const QRect& available, QSize size = kSize);
    // The height of the text block under the picture: 40 px, or what three lines of the
    // window's font take where that is more (a Han fallback face stands taller than the
    // designed one). The window grows by the difference.
    int textBlockHeight() const { return m_textBlock; }

signals:
    // The fade-out ended and the window is hidden.
    void fadedOut();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Timer1_Timer();
    void startTimer1();
    void fade(const int* steps, int count, int finalAlpha, bool hideAtEnd);
    void setAlpha(int alpha);
    void cancelFade();

    engine::Timeline& m_timeline;
    QLabel* picMain;
    QImage m_picture;
    QString m_text;
    int m_alpha = 0;
    int m_textBlock = kTextFromBottom;
    int m_countdown = 0;
    engine::Timeline::TaskId m_timerTask = 0;
    std::vector<engine::Timeline::TaskId> m_fadeTasks;  // the steps of the fade in progress
};

}  // namespace sonelle
