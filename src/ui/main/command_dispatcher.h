#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace sonelle {

namespace engine {
class Player;
}

// The main window's commands by toolbar number: what the toolbar, the tray menu and the
// global keys call. 1 the open menu (playlist mode only), 3 play, 4 pause, 5 stop,
// 6 previous, 7 next, 8 random, 10 the play-mode menu, 11 the equalizer, 12 the options,
// 14 exit; any other number does nothing. The rooms that own a command's work set its
// hook; an empty hook leaves the command without effect. UI thread only.
class CommandDispatcher : public QObject {
    Q_OBJECT
public:
    enum Number {
        kOpen = 1,
        kPlay = 3,
        kPause = 4,
        kStop = 5,
        kPrevious = 6,
        kNext = 7,
        kRandom = 8,
        kPlayMode = 10,
        kEqualizer = 11,
        kOptions = 12,
        kExit = 14,
    };

    explicit CommandDispatcher(engine::Player& player, QObject* parent = nullptr);

    void ToolBar_ButtonClick(int button);

    // The toolbar button a drop-down menu opens under; may give null.
    std::function<QWidget*(int button)> buttonWidget;
    // The open menu's choice (ids 1..6), done by the playlist room.
    std::function<void(int item)> openMenuChoice;
    std::function<void()> showEqualizer;
    std::function<void()> showOptions;
    // Sets QuitRequested and unloads the main window.
    std::function<void()> exit;

private:
    engine::Player& m_player;
};

}  // namespace sonelle
