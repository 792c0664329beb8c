#pragma once

#include "ui/lyrics/lyric_line.h"

#include <QObject>
#include <QPoint>

#include <array>

class QMenu;
class QWidget;

namespace sonelle {

namespace engine {
class Player;
}

// The lyrics room: the three lines `eLyric` 0 (previous), 1 (current) and 2 (next)
// inside the main window's info panel `picInfo`, drawn from the player's clock and its
// `LyricLines`. The panel itself is placed, shown and hidden by the main window's
// layout (with `LyricsShown`); this room clears and shows its lines when a song's
// lyrics load, redraws them on every tick of the song clock, and offers the half-second
// offset menu on a right click. Window thread only.
class LyricsPanel : public QObject {
    Q_OBJECT
public:
    // Tops of the three lines in the panel, px (designed at -15, 315 and 645 twips).
    static constexpr std::array<int, 3> kLineTops{-1, 21, 43};

    // `picInfo` and `player` outlive the room.
    LyricsPanel(QWidget* picInfo, engine::Player& player, QObject* parent = nullptr);
    ~LyricsPanel() override;

    // The layout's width of each line.
    void setLineWidth(int width);

    // Clears the three lines and shows (true) or hides (false) them.
    void LoadLyric(bool shown);
    // Draws the lines for the playing position, unless `active` is false, the stream is
    // stopped, or there are no lyrics; before the first line nothing changes.
    void DrawLyrics(bool active);

    LyricLine* line(int index) const { return eLyric.at(std::size_t(index)); }
    // The offset menu while it is open (null otherwise).
    QMenu* offsetMenu() const;

private:
    void showOffsetMenu(QPoint globalPosition);
    void drawAt(double positionSeconds);

    engine::Player& m_player;
    std::array<LyricLine*, 3> eLyric;
    QMenu* m_menu;
};

}  // namespace sonelle
