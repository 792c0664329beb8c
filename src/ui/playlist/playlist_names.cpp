/*
 * Shows the playlist collection as a one-column list in which the row number is the playlist id,
 * so clicks and menu items pass rows straight to the collection. The collection's signals drive
 * the display: changed names rebuild the rows, and a changed active playlist moves the playing
 * mark and the selection. Clicks go the other way, through activation or the menu.
 */
#include "ui/playlist/playlist_names.h"

#include "playlist/playlist_collection.h"
#include "ui/controls/cls_popup_menu.h"
#include "ui/playlist/draw_list_row.h"
#include "ui/playlist/message_boxes.h"

#include <QEvent>
#include <QTableView>

namespace sonelle {
namespace {

// The column leaves this much of the host's width free (the list's border).
constexpr int kColumnMargin = 4;

}  // namespace

PlaylistNames::PlaylistNames(QWidget* host, PlaylistCollection& playlists, QObject* parent)
    : QObject(parent), m_host(host), m_playlists(playlists)
{
    m_list.Create(host,
                  clsListView::kStyleReport | clsListView::kStyleNoColumnHeader | clsListView::kStyleSingleSel |
                      clsListView::kStyleShowSelAlways,
                  0, 0, host->width(), host->height());
    m_list.SetStyleEx(clsListView::kExFullRowSelect);
    m_list.ColumnAdd(0, std::max(0, host->width() - kColumnMargin));
    m_list.setLockColumn(true);
    // The list and the box it sits in carry the same name for assistive technologies.
    m_list.container()->setAccessibleName(QStringLiteral("播放清單名稱"));
    m_list.hwnd()->setAccessibleName(QStringLiteral("播放清單名稱"));
    m_list.setPlaying(-1);
    // Resizes of the host arrive through this filter, which keeps the list and its column fitted
    // to it.
    host->installEventFilter(this);
    followHost();

    connect(&m_list, &clsListView::CustomDraw, this, [this](ListDrawRecord& record, int& answer) {
        DrawListRow(record, answer, m_list, true, false);
    });
    connect(&m_list, &clsListView::Click, this, &PlaylistNames::ListPlayList_Click);
    connect(&playlists, &PlaylistCollection::namesChanged, this, &PlaylistNames::rebuild);
    connect(&playlists, &PlaylistCollection::activeChanged, this, &PlaylistNames::markActive);
    // The signals connected above report later changes; the first filling has to be done here.
    rebuild();
}

PlaylistNames::~PlaylistNames()
{
    // The pointer turns null if the host was destroyed first, and then there is no filter to
    // remove.
    if (m_host)
        m_host->removeEventFilter(this);
}

void PlaylistNames::rebuild()
{
    m_list.Block(true);
    m_list.Clear();
    // The bound is inclusive: hBound() of 2 adds rows 0, 1 and 2.
    for (int id = 0; id <= m_playlists.hBound(); ++id)
        m_list.Add(m_playlists.Name(id));
    m_list.Block(false);
    // Clearing the rows dropped the selection, so the mark and selection are set again from the
    // active id.
    markActive();
}

void PlaylistNames::markActive()
{
    const int active = m_playlists.ActiveID();
    m_list.setPlaying(active);
    m_list.SetSelectList(false);
    m_list.setSelected(active, true);
    m_list.EnsureVisible(active);
}

void PlaylistNames::ListPlayList_Click(int row, int button)
{
    if (button == 1) {
        // A click below the rows gives -1 and falls back to the row still selected.
        const int target = row >= 0 ? row : m_list.NextSelected(-1);
        if (target >= 0 && m_list.Selected(target)) {
            m_list.setPlaying(target);
            m_playlists.Activate(target);
        }
    } else if (button == 2) {
        clsPopupMenu menu;
        menu.AddMenuItem(QStringLiteral("新增播放清單"), clsPopupMenu::kString, kNewPlaylist);
        menu.AddMenuItem(QStringLiteral("刪除播放清單"), clsPopupMenu::kString, kDeletePlaylist);
        menu.AddMenuItem(QStringLiteral("重新命名"), clsPopupMenu::kString, kRenamePlaylist);
        menu.SetMenuDefItem(kNewPlaylist, false);
        runMenuItem(menu.TrackMenu(m_list.hwnd()));
    } else {
        return;
    }
    // Also reached when the menu ran no item or the left click found no target; other buttons
    // returned earlier.
    emit handled();
}

void PlaylistNames::runMenuItem(int item)
{
    // The menu items act on the selected row, -1 if there is none, not on the row that was
    // clicked.
    const int first = m_list.NextSelected(-1);
    switch (item) {
    case kNewPlaylist:
        if (m_playlists.Count() >= PlaylistCollection::kMaxPlaylists)
            showInformation(m_host, QStringLiteral("已超過程式所允許的播放清單限制，建議您整理一下播放清單"));
        else
            m_playlists.Create();
        break;
    case kDeletePlaylist:
        // The first playlist stays.
        if (m_list.ListCount() > 0 && first > 0 && askYesNo(m_host, QStringLiteral("您確定要刪除這個播放清單嗎？")))
            m_playlists.Delete(first);
        break;
    case kRenamePlaylist:
        if (first >= 0) {
            // Activated before the rename request, because the rename dialog works on the active
            // playlist, not on an id.
            m_playlists.Activate(first);
            m_list.setPlaying(first);
            if (renameRequested)
                renameRequested(first);
        }
        break;
    default:
        break;
    }
}

int PlaylistNames::rowAtGlobal(QPoint global) const
{
    const QTableView* view = m_list.hwnd();
    if (!view)
        return -1;
    const QPoint at = view->viewport()->mapFromGlobal(global);
    // Just the height is checked here, so a point left or right of the list still finds a row;
    // containsGlobal tests both directions.
    if (at.y() < 0 || at.y() >= view->viewport()->height())
        return -1;
    return view->rowAt(at.y());
}

bool PlaylistNames::containsGlobal(QPoint global) const
{
    return m_host && m_host->isVisible() && m_host->rect().contains(m_host->mapFromGlobal(global));
}

void PlaylistNames::followHost()
{
    m_list.Move(0, 0, m_host->width(), m_host->height());
    // Keeps the column at least 1 wide: a host of 200 gives 196, one of 3 gives 1.
    m_list.setColumnWidth(0, std::max(1, m_host->width() - kColumnMargin));
}

bool PlaylistNames::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_host && event->type() == QEvent::Resize)
        followHost();
    // The resize is observed, not consumed, so the host still handles it itself.
    return QObject::eventFilter(watched, event);
}

}  // namespace sonelle
