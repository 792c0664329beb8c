/*
 * Answers a list's custom-draw stages: the first two ask for reports cell by cell, and a visible
 * cell then gets its text colour, background and font. Choices are layered, later ones overriding
 * earlier: column colour, playing row, then selection or odd-row shading.
 */
#include "ui/playlist/draw_list_row.h"

#include "ui/controls/control_support.h"

namespace sonelle {
namespace {

// Blue comes first: 0xB1724D is blue 0xB1, green 0x72, red 0x4D.
constexpr quint32 kDarkText = 0x484848;
constexpr quint32 kLightText = 0xC8C8C8;
constexpr quint32 kPlayingText = 0x000087;
constexpr quint32 kSelectedBack = 0xB1724D;
constexpr quint32 kSelectedText = 0xFFFFFF;
constexpr quint32 kOddRowBack = 0xFBFBFB;

}  // namespace

void DrawListRow(ListDrawRecord& record, int& answer, const clsListView& list, bool darkFirstColumn,
                 bool withoutPlayingRow)
{
    if (record.stage == ListDrawRecord::kPrePaint || record.stage == ListDrawRecord::kItemPrePaint) {
        answer = ListDrawRecord::kNotifySubItemDraw;
        return;
    }
    if (record.stage != ListDrawRecord::kSubItemPrePaint || !list.ItemVisible(record.row)) {
        answer = ListDrawRecord::kDoDefault;
        return;
    }
    // Read before the flag is cleared below, because the colour choice further down still needs
    // it.
    const bool selected = record.state & ListDrawRecord::kSelected;
    // The colours below are the whole picture of a selected row.
    record.state &= ~(ListDrawRecord::kSelected | ListDrawRecord::kFocused);
    record.textColor = colorFromBgr(record.column != 0 || darkFirstColumn ? kDarkText : kLightText);
    record.textBackColor = list.BackColor();
    QFont font = list.font();
    if (!withoutPlayingRow && record.row == list.playing()) {
        record.textColor = colorFromBgr(kPlayingText);
        font.setBold(true);
    }
    // Comes after the playing colours, so a selected playing row ends up white on blue, not red.
    if (selected) {
        font.setBold(true);
        record.textBackColor = colorFromBgr(kSelectedBack);
        record.textColor = colorFromBgr(kSelectedText);
    } else if (record.row % 2 == 1) {
        record.textBackColor = colorFromBgr(kOddRowBack);
    }
    record.font = font;
    answer = ListDrawRecord::kNewFont;
}

}  // namespace sonelle
