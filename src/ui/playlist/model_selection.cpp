/*
 * Carries the selection between a song list and the table showing it, in both directions; a row
 * number means the same song on both sides.
 */
#include "ui/playlist/model_selection.h"

#include "playlist/playlist_model.h"
#include "ui/controls/cls_list_view.h"

#include <QItemSelection>
#include <QTableView>

#include <algorithm>
#include <vector>

namespace sonelle {

QItemSelection selectionOfRows(const QTableView& view, const PlaylistModel* songs)
{
    QItemSelection selection;
    if (!songs)
        return selection;
    const QAbstractItemModel* rows = view.model();
    const std::vector<int> selected = songs->selectedRows();
    const int last = rows->columnCount() - 1;
    // Merges neighbouring rows into one range: selected rows 2, 3, 4, 7 become 2-4 and 7-7.
    for (size_t i = 0; i < selected.size();) {
        size_t end = i;
        while (end + 1 < selected.size() && selected[end + 1] == selected[end] + 1)
            ++end;
        selection.select(rows->index(selected[i], 0), rows->index(selected[end], last));
        i = end + 1;
    }
    return selection;
}

void takeListSelection(const clsListView& list, PlaylistModel& songs, int row)
{
    // The two counts can differ; the smaller one keeps row numbers valid on both sides.
    const int count = std::min(songs.ListCount(), list.ListCount());
    if (row < 0) {
        std::vector<char> selected(size_t(std::max(count, 0)), 0);
        for (const QItemSelectionRange& range : list.hwnd()->selectionModel()->selection()) {
            for (int r = std::max(0, range.top()); r <= std::min(count - 1, range.bottom()); ++r)
                selected[size_t(r)] = 1;
        }
        for (int r = 0; r < count; ++r) {
            // Writes just the rows that differ, so unchanged songs get no setter call.
            if (songs.Selected(r) != bool(selected[size_t(r)]))
                songs.setSelected(r, selected[size_t(r)]);
        }
    } else if (row < count) {
        songs.setSelected(row, list.Selected(row));
    }
    // Runs even when the row was out of range and no selection was written.
    songs.setFocusedRow(list.FocusedItem());
}

}  // namespace sonelle
