/*
 * Turns the name of a fired hotkey into an action on the toolbar commands, the player or the
 * active playlist. HotKey parses the name as a number and tries two switches in turn: the first
 * for commands that run in either mode, the second for those that need playlist mode and rows, a
 * condition checked between the two. Hooks are tested before they are called, so an unset one is
 * harmless.
 */
#include "ui/main/hot_key_commands.h"

#include "engine/player.h"
#include "playlist/playlist_collection.h"
#include "ui/main/command_dispatcher.h"
#include "ui/main/mode_menus.h"

namespace sonelle {
namespace {

constexpr int kVolumeStep = 5;

}  // namespace

HotKeyCommands::HotKeyCommands(CommandDispatcher& commands, engine::Player& player, PlaylistCollection& playlists,
                               QObject* parent)
    : QObject(parent), m_commands(commands), m_player(player), m_playlists(playlists)
{
}

bool HotKeyCommands::onNonEmptyPlaylist() const
{
    const PlaylistModel* list = m_playlists.Active();
    return m_player.modeTab() == engine::ModeTab::Playlist && list && list->ListCount() > 0;
}

void HotKeyCommands::HotKey(const QString& name)
{
    const auto call = [](const std::function<void()>& hook) {
        if (hook)
            hook();
    };
    // Passes the same ids the open menu gives its items, so a hotkey takes the menu's path without
    // the popup.
    const auto openItem = [this](OpenMenuItem item) {
        if (m_commands.openMenuChoice)
            m_commands.openMenuChoice(int(item));
    };
    bool isNumber = false;
    const int number = name.toInt(&isNumber);
    if (!isNumber)
        return;
    switch (number) {
    case 1: m_commands.ToolBar_ButtonClick(CommandDispatcher::kPlay); return;
    case 2: m_commands.ToolBar_ButtonClick(CommandDispatcher::kPause); return;
    case 3: m_commands.ToolBar_ButtonClick(CommandDispatcher::kStop); return;
    case 4: m_commands.ToolBar_ButtonClick(CommandDispatcher::kPrevious); return;
    case 5: m_commands.ToolBar_ButtonClick(CommandDispatcher::kNext); return;
    // Steps from the saved volume and does no clamping here: a saved 98 asks SetVolume for 103.
    case 6: m_player.SetVolume(m_player.SavedVolume() + kVolumeStep); return;
    case 7: m_player.SetVolume(m_player.SavedVolume() - kVolumeStep); return;
    case 8:
        m_player.SetMute(m_player.Muted() ? engine::MuteButton::Unmute : engine::MuteButton::Mute);
        return;
    case 9: m_commands.ToolBar_ButtonClick(CommandDispatcher::kExit); return;
    case 10: m_commands.ToolBar_ButtonClick(CommandDispatcher::kEqualizer); return;
    case 11: m_player.keepLoopIndex(2); return;
    case 12: m_player.keepLoopIndex(4); return;
    case 13: m_player.keepLoopIndex(5); return;
    case 14: call(showFolderMode); return;
    case 15: openItem(OpenMenuItem::AddFiles); return;
    case 16: openItem(OpenMenuItem::AddFolder); return;
    case 17: openItem(OpenMenuItem::AddAddress); return;
    case 18:
        if (PlaylistModel* list = m_playlists.Active())
            list->ClearFile();
        return;
    default: break;
    }
    // Besides rejecting numbers such as 0 or 23, this guard is what lets cases 21 and 22
    // dereference Active() without a null check.
    if (number < 19 || number > 22 || !onNonEmptyPlaylist())
        return;
    switch (number) {
    case 19: call(openSearch); return;
    case 20: call(findNext); return;
    case 21: m_playlists.Active()->SetSelectList(true); return;
    case 22: m_playlists.Active()->SetSelectList(false); return;
    }
}

}  // namespace sonelle
