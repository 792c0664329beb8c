#pragma once

#include <QString>

namespace sonelle {

// System-wide hotkeys of one window, registered under names: the name comes back with the
// press, so the window knows which command to run. The X11 implementation grabs the keys
// on the root window; tests use a recording one. Called on the UI thread only.
class HotKeyRegistrar {
public:
    virtual ~HotKeyRegistrar() = default;

    // Registers the combination of a virtual-key code (the Windows numbers of
    // hot_key_table.h) and modifier bits (1 Alt, 2 Ctrl, 4 Shift, 8 Win) under `name`.
    // False, changing nothing, when the name is already registered or the system refuses
    // the combination (another program holds it, or there is no key).
    virtual bool mAddHotKey(const QString& name, int virtualKey, int modifiers) = 0;

    // Unregisters the hotkey of that name; false, changing nothing, when the name is not
    // registered.
    virtual bool mDeleteHotKey(const QString& name) = 0;
};

}  // namespace sonelle
