#include "ui/playlist/playlist_room.h"

#include "playlist/playlist_collection.h"
#include "ui/playlist/playlist_names.h"
#include "ui/playlist/playlist_view.h"

namespace sonelle {

PlaylistRoom::PlaylistRoom(QWidget* namesHost, QWidget* viewHost, PlaylistCollection& playlists,
                           engine::Player& player, QObject* parent)
    : QObject(parent),
      m_playlists(playlists),
      m_names(std::make_unique<PlaylistNames>(namesHost, playlists)),
      m_view(std::make_unique<PlaylistView>(viewHost, player))
{
    m_view->namesRowAt = [this](QPoint global) -> std::optional<int> {
        if (!m_names->containsGlobal(global))
            return std::nullopt;
        return m_names->rowAtGlobal(global);
    };
    connect(m_view.get(), &PlaylistView::droppedOnName, this, &PlaylistRoom::copyToName);
    connect(m_names.get(), &PlaylistNames::handled, this, [this] { m_view->list().SetFocus(); });
    connect(&playlists, &PlaylistCollection::activeChanged, this, &PlaylistRoom::showActive);
    // A deleted playlist may have been the one shown, though the active id stays.
    connect(&playlists, &PlaylistCollection::namesChanged, this, &PlaylistRoom::showActive);
    showActive();
}

PlaylistRoom::~PlaylistRoom() = default;

void PlaylistRoom::showActive()
{
    if (m_view->playlist() != m_playlists.Active())
        m_view->setPlaylist(m_playlists.Active());
}

void PlaylistRoom::copyToName(int namesRow)
{
    PlaylistModel* source = m_view->playlist();
    if (source && namesRow != m_playlists.ActiveID())
        source->CopyPlayList(m_playlists.GetOne(namesRow));
}

}  // namespace sonelle
