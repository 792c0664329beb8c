#include "hotkeys/hot_key_settings.h"

#include "core/ini_file.h"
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

bool WriteDefaultHotKeys(const QString& settingsFile)
{
    // One read and one write of the file for all 23 keys.
    IniFile ini = IniFile::load(settingsFile);
    ini.setValue(kSection, kCountKey, QString::number(kHotKeyCount));
    for (const HotKeyCommand& command : kHotKeyCommands)
        ini.setValue(kSection, codeKey(command.number), QString::number(command.defaultCode));
    return ini.save(settingsFile);
}

int RegisterAllHotKeys(HotKeyRegistrar& registrar, const QString& settingsFile)
{
    const IniFile ini = IniFile::load(settingsFile);
    const int count = IniNumber(ini.value(kSection, kCountKey));
    if (count < 1) {
        WriteDefaultHotKeys(settingsFile);
        return 0;
    }
    // Names above 22 run no command; a larger Count would only take keys from others.
    const int last = std::min(count, kHotKeyCount);
    int registered = 0;
    for (int n = 1; n <= last; ++n) {
        const int code = hotKeyCodeOf(ini.value(kSection, codeKey(n)));
        const int key = code % 1000;
        if (key == 0)
            continue;
        if (registrar.mAddHotKey(hotKeyName(n), key, code / 1000))
            ++registered;
    }
    return registered;
}

void UnregisterAllHotKeys(HotKeyRegistrar& registrar)
{
    for (int n = 1; n <= kHotKeyCount; ++n)
        registrar.mDeleteHotKey(hotKeyName(n));
}

}  // namespace sonelle
