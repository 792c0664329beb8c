#pragma once

#include "cover/cover_lookup.h"
#include "engine/timeline.h"
#include "tags/display_titles.h"
#include "ui/popup/frm_song_info.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace sonelle {

namespace engine {
class Player;
}

struct SongInfoSettings {
    int Picture = 0;          // 1: cover lookup and song popup for every song that starts
    QString imageSearchUrl;   // `[Setting]` `ImageSearchUrl`; empty: no web search
    QString codePage;         // of stream titles that are not UTF-8; empty: the default
};

// The song popup room: the display titles of the playing song, handed over (with the
// Picture option on) to the cover lookup and the fading popup `frmSongInfo`. Pictures
// land only in the popup of the song they were looked up for. Window thread only.
class SongInfoRoom : public QObject {
    Q_OBJECT
public:
    // `player` outlives the room; `timeline` (the popup's times) too, when given; null
    // gives real time.
    SongInfoRoom(engine::Player& player, SongInfoSettings settings, engine::Timeline* timeline = nullptr,
                 QObject* parent = nullptr);
    ~SongInfoRoom() override;

    // The Picture option, switched while the player runs.
    void setPicture(bool on) { m_titles.setPicture(on); }
    void setImageSearchUrl(const QString& endpoint) { m_covers.setImageSearchUrl(endpoint); }

    // Where the tray tip goes (the window routes it to the tray); may stay empty.
    std::function<void(const QString& tip)> setTrayTip;

    frmSongInfo& popup() { return m_popup; }
    CoverLookup& covers() { return m_covers; }
    DisplayTitles& titles() { return m_titles; }

private:
    void lookUpCover(const CoverRequest& request);
    void coverFound(quint64 ticket, const CoverArt& art);

    engine::Player& m_player;
    std::unique_ptr<engine::Timeline> m_ownTimeline;
    frmSongInfo m_popup;
    CoverLookup m_covers;
    DisplayTitles m_titles;
};

}  // namespace sonelle
