/*
 * Shows one playlist model as a list and turns input on that list into model changes, playback or
 * signals. Model signals arrive in the follow methods, which set rows, selection and mark; the
 * user's selection goes back through takeSelection. The shared flag m_syncing stops the two
 * directions from answering each other. Row text is fetched from the model when the list asks for
 * it, so the list itself holds only a number of rows. A row drag keeps its state from onDragBegin
 * until endDrag, which also runs when focus is lost or another playlist is shown.
 */
#include "ui/playlist/playlist_view.h"

#include "core/time_text.h"
#include "engine/player.h"
#include "playlist/playlist_model.h"
#include "ui/playlist/draw_list_row.h"
#include "ui/playlist/model_selection.h"

#include <QDropEvent>
#include <QEvent>
#include <QMimeData>
#include <QUrl>
#include <QItemSelection>
#include <QScrollBar>
#include <QTableView>

#include <cmath>

namespace sonelle {
namespace {

enum Column { kNumberColumn = 0, kTitleColumn = 1, kArtistColumn = 2, kAlbumColumn = 3, kTimeColumn = 4 };
enum KeyCode { kEnterKey = 13, kSpaceKey = 32, kDeleteKey = 46 };

// The width the layout leaves to the borders and the scroll bar: u = (width − 69 −
// column 0) / 7 gives the three text columns 3u, 2u and 2u.
constexpr int kLayoutReserve = 69;

// With the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int roundHalfEven(double value)
{
    return int(std::nearbyint(value));
}

}  // namespace

PlaylistView::PlaylistView(QWidget* host, engine::Player& player, QObject* parent)
    : QObject(parent), m_host(host), m_player(player)
{
    m_list.Create(host, clsListView::kStyleReport | clsListView::kStyleOwnerData | clsListView::kStyleShowSelAlways, 0,
                  0, host->width(), host->height());
    m_list.SetStyleEx(clsListView::kExFullRowSelect | clsListView::kExLabelTip);
    m_list.ColumnAdd(kNumberColumn, 0, QStringLiteral("#"), 0);
    m_list.ColumnAdd(kTitleColumn, 100, QStringLiteral("標題"), 0);
    m_list.ColumnAdd(kArtistColumn, 65, QStringLiteral("歌手"), 0);
    m_list.ColumnAdd(kAlbumColumn, 120, QStringLiteral("專輯 (年份)"), 0);
    m_list.ColumnAdd(kTimeColumn, 50, QStringLiteral("時間"), 2);
    // The list and the box it sits in carry the same name for assistive technologies.
    m_list.container()->setAccessibleName(QStringLiteral("播放清單"));
    m_list.hwnd()->setAccessibleName(QStringLiteral("播放清單"));
    m_list.setPlaying(-1);
    songMenu.showInFolder = showFileInFolder;
    // The host's resize events are the trigger for resizing the list and laying out its columns
    // again.
    host->installEventFilter(this);
    // Files dropped from other programs; the rows' own drag is done with the mouse.
    m_list.hwnd()->setAcceptDrops(true);
    m_viewport = m_list.hwnd()->viewport();
    m_viewport->setAcceptDrops(true);
    m_viewport->installEventFilter(this);
    m_list.Move(0, 0, host->width(), host->height());
    layoutColumns();

    // Rows are added with empty text; what the user reads comes from cellText through this signal
    // at the moment it is wanted.
    connect(&m_list, &clsListView::OnData, this,
            [this](QString& text, int row, int column) { text = cellText(row, column); });
    connect(&m_list, &clsListView::CustomDraw, this, &PlaylistView::onCustomDraw);
    connect(&m_list, &clsListView::ItemChanged, this, &PlaylistView::takeSelection);
    connect(&m_list, &clsListView::KeyDown, this, &PlaylistView::onKeyDown);
    // Releasing Enter ends the press, so a flag left over from a press that raised no ItemActivate
    // cannot swallow a later double click.
    connect(&m_list, &clsListView::KeyUp, this, [this](int keyCode, int) {
        if (keyCode == kEnterKey)
            m_enterPlayed = false;
    });
    connect(&m_list, &clsListView::ItemActivate, this, &PlaylistView::onItemActivate);
    connect(&m_list, &clsListView::ColumnClick, this, &PlaylistView::onColumnClick);
    // Button 2 is the right button, button 1 the left one that drags.
    connect(&m_list, &clsListView::Click, this, [this](int, int button) {
        if (button == 2 && m_playlist)
            ShowSongMenu(m_list.hwnd(), *m_playlist, songMenu);
    });
    connect(&m_list, &clsListView::DragBegin, this, &PlaylistView::onDragBegin);
    connect(&m_list, &clsListView::MouseMove, this, &PlaylistView::onMouseMove);
    connect(&m_list, &clsListView::MouseUp, this, &PlaylistView::onMouseUp);
    connect(&m_list, &clsListView::LostFocus, this, [this] {
        if (m_dragging)
            endDrag();
    });
}

// Playlists and host can live on after the view, so their signals and events are cut off before
// the members that handle them are destroyed.
PlaylistView::~PlaylistView()
{
    for (QMetaObject::Connection& connection : m_connections)
        disconnect(connection);
    if (m_host)
        m_host->removeEventFilter(this);
}

void PlaylistView::setPlaylist(PlaylistModel* playlist)
{
    // Removed by handle because one of the four connections leads to the list and not to this
    // object. Handles that are empty or already disconnected do no harm here.
    for (QMetaObject::Connection& connection : m_connections)
        disconnect(connection);
    // The scroll position has to be read before the list is cleared below. A playlist that was
    // destroyed reads as null here and is not remembered.
    if (m_playlist && m_playlist != playlist && m_list.ListCount() > 0)
        rememberTopRow(m_playlist, m_list.TopItem());
    m_playlist = playlist;
    if (playlist) {
        m_connections[0] = connect(playlist, &PlaylistModel::rowsChanged, this, &PlaylistView::followRows);
        m_connections[1] = connect(playlist, &PlaylistModel::songChanged, &m_list, &clsListView::RedrawItem);
        m_connections[2] = connect(playlist, &PlaylistModel::playingChanged, this, &PlaylistView::followPlaying);
        m_connections[3] = connect(playlist, &PlaylistModel::selectionChanged, this, &PlaylistView::followSelection);
    }
    if (m_dragging)
        endDrag();
    // m_playlist is already the new playlist, so a selection change raised by clearing the old
    // rows would otherwise be written into the new playlist's selection.
    m_syncing = true;
    m_list.Clear();
    m_syncing = false;
    followRows();
    // followRows only queues the selection when it adds rows, so it is set directly here. The
    // scroll position comes afterwards, because followSelection may scroll to the focused row.
    followSelection();
    // A list shown again comes back scrolled as it was left; a new one at its top.
    m_list.hwnd()->verticalScrollBar()->setValue(m_topRows.value(playlist, 0));
    emit shownListChanged();
}

void PlaylistView::rememberTopRow(PlaylistModel* playlist, int row)
{
    // The hash is keyed by address. Removing the entry on destruction keeps a later playlist at
    // the same address from inheriting its scroll position, and the contains check avoids a second
    // connection for the same playlist.
    if (!m_topRows.contains(playlist))
        connect(playlist, &QObject::destroyed, this, [this, playlist] { m_topRows.remove(playlist); });
    m_topRows.insert(playlist, row);
}

QString PlaylistView::cellText(int row, int column) const
{
    // The list may ask for a row while its count and the model's differ, so rows are checked
    // against the model here.
    if (!m_playlist || row < 0 || row >= m_playlist->ListCount())
        return {};
    const clsItem& song = m_playlist->Songs().Item(row);
    switch (column) {
    case kTitleColumn:
        return song.Title;
    case kArtistColumn:
        return song.Artist;
    case kAlbumColumn:
        // Album "Live" with year "1999" reads "Live (1999)"; without a year there are no empty
        // brackets.
        return song.Year.isEmpty() ? song.Album : song.Album + QStringLiteral(" (") + song.Year + u')';
    case kTimeColumn:
        return FormatTime(song.Time);
    default:
        return {};
    }
}

void PlaylistView::layoutColumns()
{
    if (!m_host || m_host->width() == m_lastWidth)
        return;
    // A host 769 wide with column 0 at 0 gives u = (769 − 69 − 0) / 7 = 100, hence columns of 300,
    // 200 and 200. A host narrower than 69 makes u negative, and the lower bound of 1 then keeps
    // the widths positive.
    const double u = (m_host->width() - kLayoutReserve - m_list.ColumnWidth(kNumberColumn)) / 7.0;
    m_list.setColumnWidth(kTitleColumn, std::max(1, roundHalfEven(3 * u)));
    m_list.setColumnWidth(kArtistColumn, std::max(1, roundHalfEven(2 * u)));
    m_list.setColumnWidth(kAlbumColumn, std::max(1, roundHalfEven(2 * u)));
    m_list.setColumnWidth(kTimeColumn, kTimeColumnWidth);
    m_lastWidth = m_host->width();
}

bool PlaylistView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_host && event->type() == QEvent::Resize) {
        m_list.Move(0, 0, m_host->width(), m_host->height());
        layoutColumns();
    }
    // Returning true keeps the table's own drag handling from seeing these events.
    if (watched == m_viewport && takeDrop(event))
        return true;
    return QObject::eventFilter(watched, event);
}

bool PlaylistView::takeDrop(QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    // Drag enter and drag move events derive from QDropEvent in Qt, so one cast covers the three
    // types let through above.
    auto* drop = static_cast<QDropEvent*>(event);
    const QMimeData* data = drop->mimeData();
    if (!data || !data->hasUrls()) {
        drop->ignore();  // data without a file list is not taken
        return true;
    }
    drop->acceptProposedAction();
    if (type == QEvent::Drop) {
        QStringList paths;
        for (const QUrl& url : data->urls()) {
            // Remote addresses in a mixed drop are skipped; if no local path remains, no signal is
            // sent.
            if (url.isLocalFile())
                paths << url.toLocalFile();
        }
        if (!paths.isEmpty())
            emit pathsDropped(paths);
    }
    return true;
}

// Compares the model's count with the list's. From 3 shown to 5, rows 3 and 4 are appended; from 5
// to 3, the list is rebuilt; with equal counts, as after a sort, only selection, mark and drawing
// are refreshed.
void PlaylistView::followRows()
{
    if (!m_list.hwnd())
        return;
    const int count = m_playlist ? m_playlist->ListCount() : 0;
    const int shown = m_list.ListCount();
    if (count > shown) {
        // Songs come one by one while a list is added: the rows are only a count, so
        // the new ones are appended, and the selection (which an insertion moves) is
        // set once the adding is done rather than after every song.
        for (int row = shown; row < count; ++row)
            m_list.Add(QString());
        // One queued call serves a whole burst of additions: the flag stays up until the event
        // loop runs it, and it then reads the selection of whichever playlist is shown.
        if (!m_selectionQueued) {
            m_selectionQueued = true;
            QMetaObject::invokeMethod(this, [this] {
                m_selectionQueued = false;
                followSelection();
            }, Qt::QueuedConnection);
        }
    } else if (count < shown) {
        // The rows in view stay in view.
        const int top = m_list.TopItem();
        // Clearing and refilling changes the list's selection; the flag keeps that from reaching
        // the model, whose selection is restored afterwards by followSelection. That call needs
        // the flag down again, or it would return at once.
        m_syncing = true;
        m_list.Block(true);
        m_list.Clear();
        for (int row = 0; row < count; ++row)
            m_list.Add(QString());
        m_list.Block(false);
        m_syncing = false;
        // The scroll bar limits the value to its range, so a top row beyond the shortened list
        // ends at the last possible position.
        m_list.hwnd()->verticalScrollBar()->setValue(top);
        followSelection();
    } else {
        followSelection();
    }
    followPlaying();
    m_list.RedrawVisibleItems();
}

void PlaylistView::followSelection()
{
    QTableView* view = m_list.hwnd();
    // While takeSelection writes the user's change to the model, the model's own signal comes back
    // here and is ignored.
    if (m_syncing || !view)
        return;
    QAbstractItemModel* rows = view->model();
    const QItemSelection selection = selectionOfRows(*view, m_playlist);
    m_syncing = true;
    view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    const int focused = m_playlist ? m_playlist->focusedRow() : -1;
    // Must be worked out before the current index is set, since afterwards the two rows would
    // agree and nothing would scroll.
    const bool moved = focused != m_list.FocusedItem();
    // NoUpdate moves the focus alone and leaves the selection just set as it is.
    if (focused >= 0 && focused < m_list.ListCount())
        view->selectionModel()->setCurrentIndex(rows->index(focused, kTitleColumn), QItemSelectionModel::NoUpdate);
    m_syncing = false;
    // A row the model moves the focus to (a search, a sort) is scrolled into view.
    if (moved)
        m_list.EnsureVisible(focused);
}

void PlaylistView::followPlaying()
{
    m_list.setPlaying(m_playlist ? m_playlist->playing() : -1);
}

// The reverse of followSelection: copies the list's selection into the model, under the same flag
// so that neither side echoes the other.
void PlaylistView::takeSelection(int row)
{
    if (m_syncing || !m_playlist || !m_list.hwnd())
        return;
    m_syncing = true;
    takeListSelection(m_list, *m_playlist, row);
    m_syncing = false;
}

void PlaylistView::onCustomDraw(ListDrawRecord& record, int& answer)
{
    DrawListRow(record, answer, m_list, false, false);
    // Tags are asked for only when an unread row is painted on screen, so a long playlist is not
    // read in one go. The signal repeats with each such paint while Tag stays 0, so receivers must
    // expect the same row more than once.
    if (record.stage == ListDrawRecord::kItemPrePaint && m_playlist && record.row >= 0 &&
        record.row < m_playlist->ListCount() && m_playlist->Songs().Tag(record.row) == 0 &&
        m_list.ItemVisible(record.row))
        emit needsTags(record.row);
}

void PlaylistView::activate(int row)
{
    if (!m_playlist || row < 0 || row >= m_playlist->ListCount())
        return;
    // The player is handed the playlist without a row, so the mark has to be set first.
    m_playlist->setPlaying(row);
    m_player.nPlaySoung(*m_playlist);
}

void PlaylistView::onKeyDown(int keyCode, int)
{
    // The list raises ItemActivate for the same Enter press; that one is not played again.
    if (keyCode == kEnterKey)
        m_enterPlayed = true;
    if (!m_playlist || m_playlist->ListCount() == 0 || m_playlist->SelCount() == 0)
        return;
    switch (keyCode) {
    case kEnterKey:
    case kSpaceKey:
        // Starting from -1 makes the search begin at row 0, so with several rows selected the
        // first one plays.
        activate(m_playlist->nextSelected(-1));
        break;
    case kDeleteKey:
        m_playlist->deleteSelected();
        break;
    default:
        break;
    }
}

void PlaylistView::onItemActivate(int row)
{
    // Enter has already played its row in onKeyDown, so this signal only uses up the flag. A
    // double click arrives with the flag down and plays.
    if (m_enterPlayed) {
        m_enterPlayed = false;
        return;
    }
    if (!m_playlist || m_playlist->ListCount() == 0 || m_playlist->SelCount() == 0)
        return;
    activate(row);
}

void PlaylistView::onColumnClick(int column)
{
    if (m_playlist && m_playlist->sortByColumn(column))
        m_list.EnsureVisible(m_playlist->playing());
}

void PlaylistView::onDragBegin(int, int, int button)
{
    // Only the left button drags. The row under the press is not stored, since what moves is the
    // whole selection.
    if (button != 1 || !m_playlist)
        return;
    m_dragging = true;
    m_overNames = false;
    m_dropListRow = -1;
}

void PlaylistView::onMouseMove(int x, int y, int)
{
    if (!m_dragging)
        return;
    m_list.setBlockKey(true);
    QWidget* viewport = m_list.hwnd()->viewport();
    viewport->setCursor(Qt::SizeAllCursor);
    // The pointer is given in viewport coordinates and the names pane is another widget, so the
    // point is tested in global ones.
    const std::optional<int> nameRow = namesRowAt ? namesRowAt(viewport->mapToGlobal(QPoint(x, y))) : std::nullopt;
    m_overNames = nameRow.has_value();
    m_dropListRow = nameRow.value_or(-1);
    if (m_overNames)
        return;
    // Outside the list, it scrolls a row towards the pointer.
    QScrollBar* bar = m_list.hwnd()->verticalScrollBar();
    // Each mouse move scrolls by at most one row: with row 10 at the top and y = -5, row 9 becomes
    // the top. The checks stop at the first and last rows.
    if (y < 0 && m_list.TopItem() > 0)
        bar->setValue(m_list.TopItem() - 1);
    else if (y > m_list.Bottom() && m_list.BottomItem() < m_list.ListCount() - 1)
        bar->setValue(m_list.TopItem() + 1);
}

void PlaylistView::onMouseUp(int button, int x, int y, int)
{
    if (!m_dragging || button != 1)
        return;
    // Copied first, because endDrag resets both values.
    const bool overNames = m_overNames;
    const int nameRow = m_dropListRow;
    endDrag();
    if (!m_playlist || m_playlist->SelCount() == 0)
        return;
    if (overNames) {
        // Over the names, only a name takes the songs.
        if (nameRow >= 0)
            emit droppedOnName(nameRow);
        return;
    }
    const int hit = m_list.HitTest(x, y);
    int target = hit;
    // Above the list means row 0; below it, or on no row, means the last one, which is row 19 of
    // 20.
    if (y < 0)
        target = 0;
    else if (y > m_list.Bottom() || hit < 0)
        target = m_playlist->ListCount() - 1;
    m_playlist->dropSelectionOn(target);
}

// Undoes what onDragBegin and onMouseMove set, including the key block and the cursor, so each way
// out of a drag must pass through here.
void PlaylistView::endDrag()
{
    m_dragging = false;
    m_overNames = false;
    m_dropListRow = -1;
    m_list.setBlockKey(false);
    if (QTableView* view = m_list.hwnd())
        view->viewport()->unsetCursor();
}

}  // namespace sonelle
