#pragma once

#include "playlist/playlist_model.h"
#include "ui/controls/cls_list_view.h"
#include "ui/playlist/song_menu.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

#include <QWidget>

namespace sonelle {

namespace engine {
class Player;
}

// The view of one playlist: a virtual list of five columns ("#" hidden, 標題, 歌手,
// 專輯 (年份), 時間) filling its host, over the songs of the PlaylistModel it shows. Rows
// are drawn in the player's colours; a double click or Enter plays a row, Delete removes
// the selected songs, a column header sorts by its key, and dragging rows moves them
// within the list or, dropped on a playlist name, copies them there. The selection and
// the marked row live in the model: the view follows the model's changes, whoever makes
// them, and writes the user's changes back. UI thread only; it never opens a media file.
class PlaylistView : public QObject {
    Q_OBJECT
public:
    // Column widths fixed by the layout, in pixels.
    static constexpr int kTimeColumnWidth = 47;

    // `host` and `player` outlive the view.
    PlaylistView(QWidget* host, engine::Player& player, QObject* parent = nullptr);
    ~PlaylistView() override;

    clsListView& list() { return m_list; }
    PlaylistModel* playlist() const { return m_playlist; }
    // Shows another playlist (null: an empty list).
    void setPlaylist(PlaylistModel* playlist);

    // Where a row drag may end outside the list: for a point in global coordinates,
    // nothing when it is not over the playlist names, else the name's row there (-1
    // between rows).
    std::function<std::optional<int>(QPoint global)> namesRowAt;
    // The song menu's items (a right click on the list); showInFolder starts as the
    // desktop's file manager.
    SongMenuActions songMenu;

    // The text of a cell (OnData): 1 Title, 2 Artist, 3 Album with the year in
    // brackets when there is one, 4 Time as m:ss; column 0 and rows outside are empty.
    QString cellText(int row, int column) const;
    // Lays the columns out for the host's present width (when it changed since the last
    // layout).
    void layoutColumns();
    // Marks a row as playing and plays it.
    void activate(int row);

signals:
    // A row whose song's tags are unread (Tag 0) was drawn: its tags are wanted. The
    // list goes on showing what the song record holds until they are stored.
    void needsTags(int row);
    // Another playlist (or none) is shown now.
    void shownListChanged();
    // Selected rows were dropped on the playlist name at `namesRow`.
    void droppedOnName(int namesRow);
    // Files or folders were dropped on the list from another program (a file
    // manager's text/uri-list): their local paths, in the order given.
    void pathsDropped(const QStringList& paths);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool takeDrop(QEvent* event);
    void followRows();
    void followSelection();
    void followPlaying();
    void takeSelection(int row);
    void onCustomDraw(ListDrawRecord& record, int& answer);
    void onKeyDown(int keyCode, int shift);
    void onItemActivate(int row);
    void onColumnClick(int column);
    void onDragBegin(int row, int column, int button);
    void onMouseMove(int x, int y, int shift);
    void onMouseUp(int button, int x, int y, int shift);
    void endDrag();
    void rememberTopRow(PlaylistModel* playlist, int row);

    QPointer<QWidget> m_host;
    // The list's viewport, which takes file drops; only compared with, never reached
    // through, since events still arrive while the list is being destroyed.
    QWidget* m_viewport = nullptr;
    engine::Player& m_player;
    clsListView m_list;
    QPointer<PlaylistModel> m_playlist;
    QHash<const PlaylistModel*, int> m_topRows;  // the top row each list was left at
    QMetaObject::Connection m_connections[4];
    int m_lastWidth = -1;  // LastWidth: the host width at the last column layout
    bool m_syncing = false;  // the view is being set from the model
    bool m_selectionQueued = false;  // a selection update from the model is on its way
    bool m_enterPlayed = false;  // this Enter press has started its row already
    bool m_dragging = false;  // Dragging
    bool m_overNames = false;  // during a drag: the pointer is over the playlist names
    int m_dropListRow = -1;  // during a drag: the name row under the pointer
};

}  // namespace sonelle
