#pragma once

#include "folders/off_thread.h"
#include "playlist/playlist_model.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QWidget;

namespace sonelle {

class clsTreeView;
class FolderList;

namespace engine {
class Player;
}

// Folder mode of the main window: the folder tree in one pane and the file list of the
// chosen folder in the other. Choosing a folder (TreeView_ChangeAfter) empties the list
// and lists the folder's playable files on a worker; the list is filled when they
// arrive, row 0 selected and marked. A newer choice supersedes an older listing, whose
// result is dropped. The room owns the folder list's songs (FolderSongs) and hands them
// to the player, which plays and steps through them in folder mode. UI thread only.
class FolderRoom : public QObject {
    Q_OBJECT
public:
    // The hosts and the player outlive the room. `supportedPatterns`: the ";"-separated
    // patterns of the playable files.
    FolderRoom(QWidget* treeHost, QWidget* listHost, engine::Player& player, const QString& supportedPatterns,
               QObject* parent = nullptr);
    ~FolderRoom() override;

    clsTreeView& tree() { return *m_tree; }
    FolderList& list() { return *m_list; }
    PlaylistModel& FolderSongs() { return m_songs; }

    // The folder steps of start-up: the tree gets its root and its path `pidl`; once
    // that folder is listed, row `lastSong` is selected and marked as playing when the
    // list has it, else no row is marked. A folder chosen before then drops the row.
    void restore(const QString& pidl, int lastSong);
    // What to keep as PIDL at exit: the tree's path (see clsTreeView::storablePath);
    // empty when no folder is chosen, and then nothing should be written.
    QString pathToStore() const;

    // TreeView_ChangeAfter: lists `path` into the file list.
    void TreeView_ChangeAfter(const QString& path);
    // A listing is under way.
    bool listing() const { return m_listing; }

signals:
    // The list of `folder` was filled with `rows` rows.
    void listed(const QString& folder, int rows);

private:
    void folderListed(quint64 serial, const QString& folder, std::vector<clsItem> songs);

    engine::Player& m_player;
    QString m_patterns;
    PlaylistModel m_songs;
    std::unique_ptr<clsTreeView> m_tree;
    std::unique_ptr<FolderList> m_list;
    OffThread m_jobs;
    quint64 m_serial = 0;  // the latest listing; older ones are dropped when they end
    std::shared_ptr<std::atomic<bool>> m_stopListing;  // set when the latest is superseded
    bool m_listing = false;
    QString m_restoreFolder;  // the folder whose listing marks m_restoreRow
    int m_restoreRow = -1;
};

}  // namespace sonelle
