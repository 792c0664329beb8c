/*
 * Routes a button number either to the player, to a drop-down menu or to a hook set by another
 * room. Hooks are tested at the moment of the call, so they may be set after construction.
 */
#include "ui/main/command_dispatcher.h"

#include "engine/player.h"
#include "ui/main/mode_menus.h"

namespace sonelle {

CommandDispatcher::CommandDispatcher(engine::Player& player, QObject* parent)
    : QObject(parent), m_player(player)
{
}

void CommandDispatcher::ToolBar_ButtonClick(int button)
{
    const auto call = [](const std::function<void()>& hook) {
        if (hook)
            hook();
    };
    QWidget* anchor = buttonWidget ? buttonWidget(button) : nullptr;
    switch (button) {
    case kOpen:
        if (m_player.modeTab() != engine::ModeTab::Playlist)
            return;
        // Item 0 means that nothing was chosen.
        if (const int item = runOpenMenu(anchor); item != 0 && openMenuChoice)
            openMenuChoice(item);
        return;
    case kPlay:
    case kPause:
    case kStop:
    case kPrevious:
    case kNext:
    case kRandom:
        // The number is cast unchanged, so these cases must keep the same values as
        // engine::Command.
        m_player.runCommand(engine::Command(button));
        return;
    case kPlayMode:
        runPlayModeMenu(m_player, anchor);
        return;
    case kEqualizer:
        call(showEqualizer);
        return;
    case kOptions:
        call(showOptions);
        return;
    case kExit:
        call(exit);
        return;
    default:
        return;
    }
}

}  // namespace sonelle
