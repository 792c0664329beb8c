/*
 * Feeds three lyric lines from the player's clock and lets a right click shift their timing. When
 * the player reports that lyrics are shown or hidden, the lines are emptied and switched, and a
 * first frame is drawn at once. After that each clock tick goes to drawAt, which picks the three
 * texts for that position and the current offset.
 */
#include "ui/lyrics/lyrics_panel.h"

#include "engine/player.h"
#include "engine/stream_queries.h"
#include "lyrics/lyrics_timing.h"

#include <QMenu>
#include <QWidget>

namespace sonelle {

// The lines and the menu are children of picInfo, which deletes them; the room keeps plain
// pointers and deletes nothing.
LyricsPanel::LyricsPanel(QWidget* picInfo, engine::Player& player, QObject* parent)
    : QObject(parent),
      m_player(player),
      eLyric{new LyricLine(LyricLine::Kind::Previous, picInfo), new LyricLine(LyricLine::Kind::Current, picInfo),
             new LyricLine(LyricLine::Kind::Next, picInfo)},
      m_menu(new QMenu(picInfo))
{
    static constexpr const char* kNames[] = {"eLyric0", "eLyric1", "eLyric2"};
    static const QString kAccessibleNames[] = {QStringLiteral("上一句歌詞"), QStringLiteral("目前歌詞"),
                                               QStringLiteral("下一句歌詞")};
    for (std::size_t i = 0; i < eLyric.size(); ++i) {
        eLyric[i]->setObjectName(QLatin1String(kNames[i]));
        // The name is the line's text once it shows one; the description says which line.
        eLyric[i]->setAccessibleName(kAccessibleNames[i]);
        eLyric[i]->setAccessibleDescription(kAccessibleNames[i]);
        eLyric[i]->move(0, kLineTops[i]);
        eLyric[i]->hide();
        connect(eLyric[i], &LyricLine::rightClicked, this, &LyricsPanel::showOffsetMenu);
    }

    m_menu->setObjectName(QStringLiteral("lyricOffsetMenu"));
    for (const LyricOffsetMenuItem& item : kLyricOffsetMenu) {
        const double changeMs = item.changeMs;
        // The change is added to the offset in force when the entry is chosen, so choices add up:
        // an entry of 500 picked twice from 0 gives 1000.
        connect(m_menu->addAction(QString::fromUtf16(item.text)), &QAction::triggered, this,
                [this, changeMs] { m_player.setLyricOffset(m_player.LyricOffset() + changeMs); });
    }

    connect(&player, &engine::Player::lyricsShownChanged, this, [this](bool shown) {
        LoadLyric(shown);
        // Freshly read lyrics are drawn once at once, for the position the song is at.
        if (shown)
            DrawLyrics(true);
    });
    connect(&player, &engine::Player::clockTicked, this, &LyricsPanel::drawAt);
}

LyricsPanel::~LyricsPanel() = default;

void LyricsPanel::setLineWidth(int width)
{
    for (LyricLine* line : eLyric)
        line->resize(width, LyricLine::kHeight);
}

void LyricsPanel::LoadLyric(bool shown)
{
    for (LyricLine* line : eLyric) {
        // Cleared before it is shown, so the last song's words do not flash up.
        line->clear();
        line->setVisible(shown);
    }
}

void LyricsPanel::DrawLyrics(bool active)
{
    if (!active)
        return;
    // No tick supplies a position here, so it is asked from the stream itself.
    drawAt(engine::PositionSeconds(m_player.library(), m_player.state().Channel));
}

void LyricsPanel::drawAt(double positionSeconds)
{
    // Paused: the same lines again; stopped: nothing.
    if (m_player.library().channelIsActive(m_player.state().Channel) == audio::Activity::Stopped)
        return;
    const LyricsFrame frame = LyricsAt(m_player.LyricLines(), positionSeconds, m_player.LyricOffset());
    // An undrawn frame leaves the three texts as they are instead of blanking them.
    if (!frame.drawn)
        return;
    eLyric[0]->DrawCenteredText(frame.previous);
    eLyric[1]->DrawCenteredText(frame.current);
    eLyric[2]->DrawCenteredText(frame.next);
}

QMenu* LyricsPanel::offsetMenu() const
{
    return m_menu->isVisible() ? m_menu : nullptr;
}

void LyricsPanel::showOffsetMenu(QPoint globalPosition)
{
    // Not waited for: the choice arrives through the actions' signals.
    m_menu->popup(globalPosition);
}

}  // namespace sonelle
