#pragma once

#include "playlist/playlist_model.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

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

// What restorePlaylists found: the store files that held bytes the player could not read
// (or read only up to a damaged record). Their bytes were set aside, never rewritten, so
// that the playlist can be saved again without losing what the file held.
struct RestoredPlaylists {
    struct Unreadable {
        QString file;         // the store file's path as it was found
        QString keptAs;       // where its bytes are now; empty when they could not be set aside
        bool partly = false;  // the songs before the damage were loaded; the file was copied
    };
    std::vector<Unreadable> unreadable;
    // Store files whose bytes could not be set aside: nothing may write or remove them in
    // this run.
    QStringList untouchable() const;
};

// "PlayListN.snl.unreadable-<yyyyMMdd-HHmmss>" beside the store file, for its bytes when
// it could not be read.
QString unreadableStoreName(const QString& storeFile, const QDateTime& when);

// Start-up. The store files present decide the playlists: every PlayList<id>.snl with an
// id below kMaxPlaylists is loaded into the playlist of that id, and the collection grows
// to the highest such id + 1 (at least `countHint`, the stored PlayListCount, so a
// playlist never saved yet keeps its place). A missing file between two present ones
// leaves its playlist empty, so later files keep their ids and `active` (PlatListItem)
// still names the playlist it named; `active` is made active when it is a position.
// A regular file with bytes that does not read is renamed to unreadableStoreName (a
// numbered name after it when that is taken) and its playlist starts empty; one read only
// up to a damaged record is copied there and its playlist keeps the songs before the
// damage. An empty file or something that is not a file just leaves its playlist empty.
RestoredPlaylists restorePlaylists(PlaylistCollection& collection, const QString& folder, int countHint, int active);

}  // namespace sonelle
