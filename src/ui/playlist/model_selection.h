#pragma once

class QItemSelection;
class QTableView;

namespace sonelle {

class clsListView;
class PlaylistModel;

// The selection of a song list as the list view shows it: the selected rows of `songs`
// (none for null) as ranges of whole rows of `view`'s model.
QItemSelection selectionOfRows(const QTableView& view, const PlaylistModel* songs);

// Writes the list's selection back into `songs`: after a change of `row`, or of every
// row for -1; then the focused row. UI thread only.
void takeListSelection(const clsListView& list, PlaylistModel& songs, int row);

}  // namespace sonelle
