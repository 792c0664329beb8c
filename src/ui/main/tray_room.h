#pragma once

#include "ui/controls/cls_notify_icon.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace sonelle {

class clsPopupMenu;

namespace engine {
class Player;
}

// The tray icon of the main window and its menu. The icon shows while the window is
// hidden to the tray (the window's owner calls show() and hide()); its tip follows the
// player. A left click asks for the window back (switchTray); a right click brings the
// window forward and tracks the tray menu: the volume submenu, mute, the transport
// commands, "顯示視窗" and "結束".
//
// The three hooks are set by the composition root; an empty hook makes its items do
// nothing. UI thread only.
class TrayRoom : public QObject {
    Q_OBJECT
public:
    // Menu ids of the tray menu.
    static constexpr int kVolumeFirst = 1;   // "0 %"; id kVolumeFirst + n sets n × 10 %
    static constexpr int kVolumeLast = 11;   // "100 %"
    static constexpr int kMuteItem = 12;     // "靜音" / "解除靜音"
    static constexpr int kStopItem = 13;     // 13..18: the transport commands
    static constexpr int kRandomItem = 18;
    static constexpr int kShowWindowItem = 19;
    static constexpr int kQuitItem = 20;

    // `window` gives the icon (its window icon) and is brought forward before the menu
    // shows; the player outlives the room.
    TrayRoom(QWidget* window, engine::Player& player, QObject* parent = nullptr);
    ~TrayRoom() override;

    // A toolbar command number (3 play … 8 random), for the transport items.
    std::function<void(int command)> runCommand;
    // Hides the window to the tray or brings it back: the left click and "顯示視窗".
    std::function<void()> switchTray;
    // "結束": the real quit.
    std::function<void()> quit;

    // Puts the icon into the notification area. Without a tray host nothing shows; the
    // icon appears when a host starts later, while it is still meant to be shown.
    void show();
    void hide();
    bool shown() const;
    // Whether the desktop has a notification area to show the icon in.
    static bool available();
    QString tip() const;

    // The tray menu for the player's present volume step and mute state.
    void buildMenu(clsPopupMenu& menu) const;
    // Runs a menu id (0 and unknown ids do nothing).
    void runChoice(int id);
    // The right click: brings the window forward, tracks the menu and runs the choice.
    void trackMenu();

    clsNotifyIcon& notifyIcon() { return m_icon; }

private:
    QPointer<QWidget> m_window;
    engine::Player& m_player;
    clsNotifyIcon m_icon;
    bool m_tracking = false;  // a menu is open (its loop runs inside trackMenu)
};

}  // namespace sonelle
