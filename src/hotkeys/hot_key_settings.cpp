/*
 * Carries hotkey codes from the settings to a registrar. RegisterAllHotKeys() reads the count and
 * then one code per command; a count below 1 makes it write the defaults and register nothing, so
 * they are first used by a later call.
 */
#include "hotkeys/hot_key_settings.h"

#include "core/settings_store.h"
#include "hotkeys/hot_key_registrar.h"
#include "hotkeys/hot_key_table.h"

#include <algorithm>

namespace sonelle {
namespace {

const QString kSection = QStringLiteral("HotKey");
const QString kCountKey = QStringLiteral("Count");

QString codeKey(int number)
{
    return QStringLiteral("HotKey%1").arg(number);
}

}  // namespace

void WriteDefaultHotKeys(SettingsStore& settings)
{
    settings.setValue(kSection, kCountKey, kHotKeyCount);
    for (const HotKeyCommand& command : kHotKeyCommands)
        settings.setValue(kSection, codeKey(command.number), command.defaultCode);
}

int RegisterAllHotKeys(HotKeyRegistrar& registrar, SettingsStore& settings)
{
    const int count = settings.number(kSection, kCountKey);
    if (count < 1) {
        WriteDefaultHotKeys(settings);
        return 0;
    }
    // Names above 22 run no command; a larger Count would only take keys from others.
    const int last = std::min(count, kHotKeyCount);
    int registered = 0;
    for (int n = 1; n <= last; ++n) {
        // A code is modifiers * 1000 + key: 3080 splits into key 80 and modifiers 3. Key 0 means
        // no hotkey.
        const int code = hotKeyCodeOf(settings.value(kSection, codeKey(n)));
        const int key = code % 1000;
        if (key == 0)
            continue;
        // A refused combination is just not counted; the rest still get their turn.
        if (registrar.mAddHotKey(hotKeyName(n), key, code / 1000))
            ++registered;
    }
    return registered;
}

void UnregisterAllHotKeys(HotKeyRegistrar& registrar)
{
    // Goes through all numbers regardless of the stored count; names not registered are simply
    // refused.
    for (int n = 1; n <= kHotKeyCount; ++n)
        registrar.mDeleteHotKey(hotKeyName(n));
}

}  // namespace sonelle
