#pragma once

#include <QPoint>

#include <optional>

class QWidget;

namespace sonelle {

class clsPopupMenu;

namespace engine {
class Player;
}

// The two drop-down menus of the main toolbar: the open menu of "開啟" and the
// play-mode menu of "播放模式". Each shows under its toolbar button and waits for the
// user (a menu's own loop, on the UI thread).

// Menu ids of the open menu; the caller (the playlist room) does the work.
enum class OpenMenuItem {
    AddFiles = 1,
    AddFolder = 2,
    AddAddress = 3,
    AddPlaylist = 4,
    SavePlaylist = 5,
    ClearAll = 6,
};

// The open menu: ids 1..6, a separator before 6, the first item the default one.
void buildOpenMenu(clsPopupMenu& menu);
// Shows the open menu under `anchor` and returns the chosen id, 0 when dismissed.
int runOpenMenu(QWidget* anchor);

// The play-mode menu: "關閉循環" 1 … "隨機播放" 5 (the LoopIndex values), the item of
// `loopIndex` checked and the default one.
void buildPlayModeMenu(clsPopupMenu& menu, int loopIndex);
// Takes the menu's answer: an id sets LoopIndex; LoopIndex is written to the settings in
// either case, 0 (dismissed) rewriting the present one.
void applyPlayMode(engine::Player& player, int choice);
// Shows the play-mode menu under `anchor`, applies the answer and returns it (0 when
// dismissed).
int runPlayModeMenu(engine::Player& player, QWidget* anchor);

// Where a menu of a toolbar button opens: the button's bottom-left corner, in global
// coordinates; none without a button (the menu then opens at the pointer).
std::optional<QPoint> menuPositionUnder(const QWidget* anchor);

}  // namespace sonelle
