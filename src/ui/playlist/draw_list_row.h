#pragma once

#include "ui/controls/cls_list_view.h"

namespace sonelle {

// The shared row colouring of the player's lists (the playlist names, the folder-mode
// list, the options window's list), answered from a list's CustomDraw event: every cell
// reported; text 0x484848, or 0xC8C8C8 in column 0 unless `darkFirstColumn`; the playing
// row in dark red bold unless `withoutPlayingRow`; a selected row bold, white on blue;
// other odd rows on 0xFBFBFB. Colours are written 0xBBGGRR. UI thread only.
void DrawListRow(ListDrawRecord& record, int& answer, const clsListView& list, bool darkFirstColumn,
                 bool withoutPlayingRow);

}  // namespace sonelle
