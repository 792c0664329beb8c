#include "core/app_settings.h"

#include "core/ini_file.h"

namespace sonelle {

AppSettings readAppSettings(const QString& settingsFile)
{
    const IniFile ini = IniFile::load(settingsFile);
    const auto number = [&ini](const char* section, const char* key) {
        return IniNumber(ini.value(QLatin1String(section), QLatin1String(key)).left(kIniValueLimit));
    };
    AppSettings s;
    s.SavedVolume = number("Setting", "SavedVolume");
    s.LastSong = number("Setting", "LastSong");
    s.LoopIndex = number("Setting", "LoopIndex");
    s.AutoPlayer = number("Setting", "AutoPlayer");
    s.XCancel = number("Setting", "XCancel");
    s.SetMSN = number("Setting", "SetMSN");
    s.Lyric = number("Setting", "Lyric");
    s.HotKey = number("HotKey", "HotKey");
    s.Picture = number("Setting", "Picture");
    return s;
}

}  // namespace sonelle
