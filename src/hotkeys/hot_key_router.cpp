/*
 * Picks one of two registrars for each hotkey and notes the name in that side's set, so that a
 * deletion reaches the registrar that took it.
 */
#include "hotkeys/hot_key_router.h"

#include "hotkeys/hot_key_table.h"

namespace sonelle {

bool HotKeyRouter::mAddHotKey(const QString& name, int virtualKey, int modifiers)
{
    if (m_onDesktop.contains(name) || m_onWindow.contains(name))
        return false;
    bool isNumber = false;
    const int number = name.toInt(&isNumber);
    // Packs the combination into one code: modifiers 6 and key 65 give 6065.
    const bool onWindow = isNumber && isWindowHotKey(number, modifiers * 1000 + virtualKey);
    HotKeyRegistrar& side = onWindow ? m_window : m_desktop;
    // The name is noted only after success, so a refused one can be tried again.
    if (!side.mAddHotKey(name, virtualKey, modifiers))
        return false;
    (onWindow ? m_onWindow : m_onDesktop).insert(name);
    return true;
}

bool HotKeyRouter::mDeleteHotKey(const QString& name)
{
    // remove() tests and drops the name in one step.
    if (m_onWindow.remove(name))
        return m_window.mDeleteHotKey(name);
    if (m_onDesktop.remove(name))
        return m_desktop.mDeleteHotKey(name);
    return false;
}

}  // namespace sonelle
