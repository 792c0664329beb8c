/*
 * Builds and runs the two popup menus, the open menu and the play mode menu, under the widget that
 * called for them. Building is separate from tracking, so a menu's items can be had without
 * showing it. The open menu only returns the chosen id, while the play mode menu also applies its
 * choice to the player.
 */
#include "ui/main/mode_menus.h"

#include "engine/player.h"
#include "ui/controls/cls_popup_menu.h"

#include <QString>
#include <QWidget>

namespace sonelle {

namespace {

constexpr int kPlayModeCount = 5;

QWidget* ownerOf(QWidget* anchor)
{
    return anchor ? anchor->window() : nullptr;
}

}  // namespace

std::optional<QPoint> menuPositionUnder(const QWidget* anchor)
{
    if (!anchor)
        return std::nullopt;
    return anchor->mapToGlobal(QPoint(0, anchor->height()));
}

void buildOpenMenu(clsPopupMenu& menu)
{
    menu.AddMenuItem(QStringLiteral("加入檔案"), clsPopupMenu::kString, int(OpenMenuItem::AddFiles));
    menu.AddMenuItem(QStringLiteral("加入資料夾"), clsPopupMenu::kString, int(OpenMenuItem::AddFolder));
    menu.AddMenuItem(QStringLiteral("加入位址"), clsPopupMenu::kString, int(OpenMenuItem::AddAddress));
    menu.AddMenuItem(QStringLiteral("加入播放清單"), clsPopupMenu::kString, int(OpenMenuItem::AddPlaylist));
    menu.AddMenuItem(QStringLiteral("儲存播放清單"), clsPopupMenu::kString, int(OpenMenuItem::SavePlaylist));
    menu.AddMenuItem({}, clsPopupMenu::kSeparator, 0);
    menu.AddMenuItem(QStringLiteral("全部清除"), clsPopupMenu::kString, int(OpenMenuItem::ClearAll));
    menu.SetMenuDefItem(0, true);
}

int runOpenMenu(QWidget* anchor)
{
    clsPopupMenu menu;
    buildOpenMenu(menu);
    return menu.TrackMenu(ownerOf(anchor), menuPositionUnder(anchor));
}

void buildPlayModeMenu(clsPopupMenu& menu, int loopIndex)
{
    static const char* const kTexts[kPlayModeCount] = {"關閉循環", "單曲播放", "循環播放↑", "循環播放↓", "隨機播放"};
    // Ids start at 1 because they double as loop indexes: a loopIndex of 3 checks the row with
    // kTexts[2], and one outside 1..5 checks no row.
    for (int id = 1; id <= kPlayModeCount; ++id)
        menu.AddMenuItem(QString::fromUtf8(kTexts[id - 1]), id == loopIndex ? clsPopupMenu::kChecked : clsPopupMenu::kString, id);
    menu.SetMenuDefItem(loopIndex, false);
}

void applyPlayMode(engine::Player& player, int choice)
{
    // A choice outside 1..5 sets the present mode again: with mode 4 active, a choice of 0 ends in
    // setLoopIndex(4).
    player.setLoopIndex(choice >= 1 && choice <= kPlayModeCount ? choice : player.LoopIndex());
}

int runPlayModeMenu(engine::Player& player, QWidget* anchor)
{
    clsPopupMenu menu;
    buildPlayModeMenu(menu, player.LoopIndex());
    const int choice = menu.TrackMenu(ownerOf(anchor), menuPositionUnder(anchor));
    applyPlayMode(player, choice);
    return choice;
}

}  // namespace sonelle
