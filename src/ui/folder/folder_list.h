#pragma once

#include "ui/controls/cls_list_view.h"
#include "ui/playlist/song_menu.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace sonelle {

class PlaylistModel;

namespace engine {
class Player;
}

// ListFolder: the file list of folder mode, a virtual list filling its host with two
// columns (column 0 empty and 0 wide, column 1 the title) over the songs of the folder
// (FolderSongs), row for row. Rows are drawn in the player's colours (DrawListRow); a
// double click or Enter plays a row through the player, a right click opens the song
// menu shared with the playlist views. The selection and the playing row live in the
// song list: the list follows its changes and writes the user's back. UI thread only.
class FolderList : public QObject {
    Q_OBJECT
public:
    // Column 0's width, and what the layout leaves to the borders and the scroll bar.
    static constexpr int kFirstColumnWidth = 0;
    static constexpr int kLayoutReserve = 21;

    // `host`, `songs` and `player` outlive the list.
    FolderList(QWidget* host, PlaylistModel& songs, engine::Player& player, QObject* parent = nullptr);
    ~FolderList() override;

    clsListView& list() { return m_list; }
    // The song menu's items; showInFolder starts as the desktop's file manager.
    SongMenuActions songMenu;

    // ListFolder_OnData: the text of a cell, the title in column 1, empty otherwise.
    QString ListFolder_OnData(int row, int column) const;
    // ListFolder_DBlClick: plays the row (nothing without rows or a selection); also for
    // the play commands of folder mode.
    void ListFolder_DBlClick(int row, int button);
    // ListFolder_Click: the right button opens the song menu.
    void ListFolder_Click(int row, int button);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void layoutColumns();
    void followRows();
    void followSelection();
    void takeSelection(int row);

    QPointer<QWidget> m_host;
    PlaylistModel& m_songs;
    engine::Player& m_player;
    clsListView m_list;
    bool m_syncing = false;  // the list is being set from the song list
};

}  // namespace sonelle
