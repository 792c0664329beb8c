#pragma once

#include "ui/controls/cls_list_view.h"

#include <QObject>
#include <QPointer>

#include <functional>

#include <QWidget>

namespace sonelle {

class PlaylistCollection;

// The list of playlist names beside the playlist view: one row a playlist, in id order,
// the active one marked as playing. A left click makes a row's playlist the active one;
// the right-click menu creates, deletes (after asking) and renames playlists. Follows the
// collection's names and active playlist whoever changes them. UI thread only.
class PlaylistNames : public QObject {
    Q_OBJECT
public:
    // The items of the right-click menu.
    enum MenuItem { kNewPlaylist = 1, kDeletePlaylist = 2, kRenamePlaylist = 3 };

    // The list fills `host`, which with `playlists` outlives this object.
    PlaylistNames(QWidget* host, PlaylistCollection& playlists, QObject* parent = nullptr);
    ~PlaylistNames() override;

    clsListView& list() { return m_list; }
    // The playlist row under a point in global coordinates; -1 off the list or its rows.
    int rowAtGlobal(QPoint global) const;
    // Whether a point in global coordinates lies over the host.
    bool containsGlobal(QPoint global) const;

    // The rename dialog for a playlist id; without it the menu item does nothing more
    // than activate the row.
    std::function<void(int id)> renameRequested;

    // ListPlayList_Click: what a click with `button` (1 left, 2 right) on `row` does.
    void ListPlayList_Click(int row, int button);
    // A menu item, as if chosen for the selected row.
    void runMenuItem(int item);

signals:
    // A click was handled: the active playlist's list takes the focus.
    void handled();

private:
    void rebuild();
    void markActive();
    void followHost();
    bool eventFilter(QObject* watched, QEvent* event) override;

    QPointer<QWidget> m_host;
    PlaylistCollection& m_playlists;
    clsListView m_list;
};

}  // namespace sonelle
