/*
 * Fills an AppSettings record from the settings store, one lookup per field. HotKey has a section
 * of its own, the other keys share "Setting", and VolumeStep is not read, so it keeps its 0.
 */
#include "core/app_settings.h"

#include "core/settings_store.h"

namespace sonelle {

AppSettings readAppSettings(const SettingsStore& settings)
{
    const auto number = [&settings](const char* section, const char* key) {
        return settings.number(QLatin1String(section), QLatin1String(key));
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
