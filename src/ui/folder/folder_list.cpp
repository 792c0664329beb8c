/*
 * Shows the songs of a PlaylistModel as a one-title list and passes the user's actions on to the
 * model and the player. The list holds blank rows only; their text is fetched from the model when
 * it is asked for. Selection runs both ways, from list to model in takeSelection and from model to
 * list in followSelection, with m_syncing keeping one direction from setting off the other. Double
 * click and Enter play a row.
 */
#include "ui/folder/folder_list.h"

#include "engine/player.h"
#include "playlist/playlist_model.h"
#include "ui/playlist/draw_list_row.h"
#include "ui/playlist/model_selection.h"

#include <QEvent>
#include <QItemSelection>
#include <QScrollBar>
#include <QTableView>

namespace sonelle {
namespace {

enum Column { kEmptyColumn = 0, kTitleColumn = 1 };
constexpr int kEnterKey = 13;

}  // namespace

// The columns are added before layoutColumns sets the title's width, and the closing followRows
// takes over songs the model already holds.
FolderList::FolderList(QWidget* host, PlaylistModel& songs, engine::Player& player, QObject* parent)
    : QObject(parent), m_host(host), m_songs(songs), m_player(player)
{
    m_list.Create(host,
                  clsListView::kStyleReport | clsListView::kStyleOwnerData | clsListView::kStyleShowSelAlways |
                      clsListView::kStyleNoColumnHeader,
                  0, 0, host->width(), host->height());
    m_list.SetStyleEx(clsListView::kExFullRowSelect | clsListView::kExLabelTip);
    m_list.ColumnAdd(kEmptyColumn, kFirstColumnWidth);
    m_list.ColumnAdd(kTitleColumn, 495, QStringLiteral("標題"));
    m_list.container()->setAccessibleName(QStringLiteral("檔案"));
    m_list.hwnd()->setAccessibleName(QStringLiteral("檔案"));
    m_list.hwnd()->setObjectName(QStringLiteral("ListFolder"));
    m_list.setPlaying(-1);
    songMenu.showInFolder = showFileInFolder;
    host->installEventFilter(this);
    layoutColumns();

    connect(&m_list, &clsListView::OnData, this,
            [this](QString& text, int row, int column) { text = ListFolder_OnData(row, column); });
    connect(&m_list, &clsListView::CustomDraw, this, [this](ListDrawRecord& record, int& answer) {
        DrawListRow(record, answer, m_list, false, false);
    });
    connect(&m_list, &clsListView::ItemChanged, this, &FolderList::takeSelection);
    connect(&m_list, &clsListView::DblClick, this, &FolderList::ListFolder_DBlClick);
    connect(&m_list, &clsListView::Click, this, &FolderList::ListFolder_Click);
    // Enter plays the first selected row found from the top. With nothing selected,
    // ListFolder_DBlClick returns because SelCount is 0.
    connect(&m_list, &clsListView::KeyDown, this, [this](int keyCode, int) {
        if (keyCode == kEnterKey)
            ListFolder_DBlClick(m_songs.nextSelected(-1), 1);
    });

    connect(&songs, &PlaylistModel::rowsChanged, this, &FolderList::followRows);
    connect(&songs, &PlaylistModel::selectionChanged, this, &FolderList::followSelection);
    connect(&songs, &PlaylistModel::playingChanged, &m_list, [this](int row) { m_list.setPlaying(row); });
    followRows();
}

FolderList::~FolderList()
{
    if (m_host)
        m_host->removeEventFilter(this);
}

// Columns other than the title, and rows outside the model, give an empty text.
QString FolderList::ListFolder_OnData(int row, int column) const
{
    if (column != kTitleColumn || row < 0 || row >= m_songs.ListCount())
        return {};
    return m_songs.Songs().Title(row);
}

// Needs a selection as well as a valid row: with 3 songs, rows 0 to 2 pass and -1 or 3 does
// nothing.
void FolderList::ListFolder_DBlClick(int row, int)
{
    if (m_songs.ListCount() == 0 || m_songs.SelCount() == 0 || row < 0 || row >= m_songs.ListCount())
        return;
    m_player.playFolderRow(row);
}

// Other buttons need no handling here, as the selection arrives through ItemChanged.
void FolderList::ListFolder_Click(int, int button)
{
    if (button == 2)
        ShowSongMenu(m_list.hwnd(), m_songs, songMenu);
}

// Only watches: the base call returns false, so the host still handles its own resize.
bool FolderList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_host && event->type() == QEvent::Resize)
        layoutColumns();
    return QObject::eventFilter(watched, event);
}

void FolderList::layoutColumns()
{
    if (!m_host)
        return;
    m_list.Move(0, 0, m_host->width(), m_host->height());
    // The title gets the width left over, but at least 1, so a very narrow host cannot produce a
    // zero or negative width.
    m_list.setColumnWidth(kTitleColumn, std::max(1, m_host->width() - kFirstColumnWidth - kLayoutReserve));
}

void FolderList::followRows()
{
    // A folder's rows come all at once: the list is rebuilt, scrolled to its top.
    m_syncing = true;
    m_list.Block(true);
    m_list.Clear();
    // One blank row per song gives the list its length; ListFolder_OnData supplies the titles.
    for (int row = 0; row < m_songs.ListCount(); ++row)
        m_list.Add(QString());
    m_list.Block(false);
    // Must be reset before followSelection below, which returns at once while the flag is set.
    m_syncing = false;
    m_list.hwnd()->verticalScrollBar()->setValue(0);
    m_list.setPlaying(m_songs.playing());
    followSelection();
    m_list.RedrawVisibleItems();
}

// Copies the model's selection and focus to the view. It also returns early when takeSelection
// caused the model's signal, which stops the echo.
void FolderList::followSelection()
{
    QTableView* view = m_list.hwnd();
    if (m_syncing || !view)
        return;
    QAbstractItemModel* rows = view->model();
    const QItemSelection selection = selectionOfRows(*view, &m_songs);
    m_syncing = true;
    view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    const int focused = m_songs.focusedRow();
    // The list may have fewer rows than the model's focus implies, so its own count is checked.
    // NoUpdate moves the focus without touching the selection just made.
    if (focused >= 0 && focused < m_list.ListCount())
        view->selectionModel()->setCurrentIndex(rows->index(focused, kTitleColumn), QItemSelectionModel::NoUpdate);
    m_syncing = false;
    if (focused >= 0)
        m_list.EnsureVisible(focused);
}

void FolderList::takeSelection(int row)
{
    if (m_syncing || !m_list.hwnd())
        return;
    m_syncing = true;
    takeListSelection(m_list, m_songs, row);
    m_syncing = false;
}

}  // namespace sonelle
