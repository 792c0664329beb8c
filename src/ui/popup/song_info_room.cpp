/*
 * Connects the player's display titles to the popup and the cover lookup. The player is given
 * m_titles, which calls back through the hand-over functions for the tray tip, the picture, the
 * cover request and the popup text. A cover request goes on to m_covers, whose answer returns to
 * coverFound with a ticket that tells whether it is still wanted.
 */
#include "ui/popup/song_info_room.h"

#include "engine/player.h"

namespace sonelle {

namespace {

CoverLookupSettings coverSettings(const SongInfoSettings& settings)
{
    CoverLookupSettings covers;
    covers.imageSearchUrl = settings.imageSearchUrl;
    covers.pictureSize = frmSongInfo::kPictureRect.size();
    return covers;
}

}  // namespace

// m_popup keeps a reference to the timeline, so m_ownTimeline is declared before it: built earlier
// and destroyed later.
SongInfoRoom::SongInfoRoom(engine::Player& player, SongInfoSettings settings, engine::Timeline* timeline,
                           QObject* parent)
    : QObject(parent),
      m_player(player),
      m_ownTimeline(timeline ? nullptr : std::make_unique<engine::QtTimeline>()),
      m_popup(timeline ? *timeline : *m_ownTimeline),
      m_covers(coverSettings(settings)),
      m_titles(DisplayTitles::HandOver{
                   [this](const QString& tip) {
                       // Tested at each call, because setTrayTip can only be assigned once the
                       // room exists.
                       if (setTrayTip)
                           setTrayTip(tip);
                   },
                   [this] { m_popup.clearPicture(); },
                   [this](const CoverRequest& request) { lookUpCover(request); },
                   [this](const QString& text) { m_popup.FormTime(text); },
               },
               settings.Picture == 1)
{
    if (!settings.codePage.isEmpty())
        m_titles.setCodePage(settings.codePage);
    connect(&m_covers, &CoverLookup::finished, this, &SongInfoRoom::coverFound);
    m_player.setDisplayTitles(&m_titles);
}

SongInfoRoom::~SongInfoRoom()
{
    // The player outlives the room and must not keep a pointer to m_titles.
    m_player.setDisplayTitles(nullptr);
}

void SongInfoRoom::lookUpCover(const CoverRequest& request)
{
    // The embedded picture comes from the tag block of the stream that just started.
    QByteArray block;
    // For other kinds of request, or when the stream has no ID3v2 tag, the block stays empty.
    if (request.kind == CoverRequest::Local) {
        if (const auto tags = m_player.library().channelGetTags(m_player.state().Channel, audio::TagKind::Id3v2))
            block = QByteArray(tags->data(), qsizetype(tags->size()));
    }
    m_covers.start(request, block);
}

void SongInfoRoom::coverFound(quint64 ticket, const CoverArt& art)
{
    // Only into the popup of the song it was looked up for, while that popup shows.
    if (ticket == m_covers.ticket() && m_popup.isVisible())
        m_popup.setPicture(art.picture);
}

}  // namespace sonelle
