#pragma once

#include "hotkeys/hot_key_registrar.h"

#include <QSet>
#include <QString>

namespace sonelle {

// Hands each hotkey to one of two registrars by isWindowHotKey(): the chords that belong
// to the player's window go to `window` (shortcuts acting while the window is active),
// every other one to `desktop` (grabbed system-wide). The registration names stay the
// command numbers "1" .. "22" on both sides, so the same command runs either way; a name
// that is no number goes to the desktop. A name is held on one side at a time. UI thread
// only.
class HotKeyRouter : public HotKeyRegistrar {
public:
    // Both outlive the router.
    HotKeyRouter(HotKeyRegistrar& desktop, HotKeyRegistrar& window) : m_desktop(desktop), m_window(window) {}

    bool mAddHotKey(const QString& name, int virtualKey, int modifiers) override;
    bool mDeleteHotKey(const QString& name) override;

private:
    HotKeyRegistrar& m_desktop;
    HotKeyRegistrar& m_window;
    QSet<QString> m_onDesktop;
    QSet<QString> m_onWindow;
};

}  // namespace sonelle
