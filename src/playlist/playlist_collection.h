#pragma once

#include "playlist/playlist_model.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace sonelle {

// The named playlists kept side by side, without their windows: always at least one and
// at most kMaxPlaylists. A playlist's position is its id (its store file is named after
// it); one playlist is the active one, which the transport plays and the window shows.
// UI thread only.
class PlaylistCollection : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxPlaylists = 20;
    // The name a new playlist gets.
    static QString defaultTitle();

    explicit PlaylistCollection(QObject* parent = nullptr);
    ~PlaylistCollection() override;

    int Count() const { return int(m_lists.size()); }
    int hBound() const { return Count() - 1; }
    int ActiveID() const { return m_active; }
    // The playlist at a position; null outside 0 .. hBound.
    PlaylistModel* GetOne(int id) const;
    PlaylistModel* Active() const { return GetOne(m_active); }
    QString Name(int id) const;
    void setName(int id, const QString& title);

    // Appends a playlist named defaultTitle(); false (nothing added) at the limit.
    bool Add();
    // Add, then activate the new playlist.
    bool Create();
    // Makes `id` the active playlist; nothing for the active one or a position outside.
    void Activate(int id);
    // Removes a playlist; nothing when it is the only one or outside. Later ids move
    // down by one; the active playlist stays active unless it was removed (then the one
    // now at its position, or the last).
    void Delete(int id);

signals:
    // Another playlist became the active one (also after a delete moved it).
    void activeChanged(int id);
    // Playlists were added, removed or renamed.
    void namesChanged();

private:
    std::vector<std::unique_ptr<PlaylistModel>> m_lists;
    int m_active = 0;
};

// Start-up: `count` playlists (the stored PlayListCount; 0 or less keeps the single empty
// one), each loaded from its store file in `folder`, with `active` (PlatListItem) the
// active one when it is a position. A missing file leaves its playlist empty; gives how
// many files that exist could not be read.
int restorePlaylists(PlaylistCollection& collection, const QString& folder, int count, int active);

// Shutdown: every playlist saved to its store file in `folder`, then the files numbered
// past the last playlist removed while they exist (a deleted playlist leaves no file
// behind). Gives how many playlists could not be saved.
int savePlaylists(const PlaylistCollection& collection, const QString& folder);

}  // namespace sonelle
