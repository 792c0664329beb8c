#pragma once

namespace sonelle {

class SettingsStore;

// The options read at start-up. Option fields hold 1 for on and 0 for off; every test
// of an option compares with 1, so any other stored number counts as off.
struct AppSettings {
    int VolumeStep = 0;   // 1..11: the band of the current volume; set by volume changes
    int SavedVolume = 0;  // 0..100
    int LastSong = 0;     // folder-mode row that played last
    int LoopIndex = 0;    // play mode 1..5
    int AutoPlayer = 0;
    int XCancel = 0;      // 1: the close box quits; else it hides the window to the tray
    int SetMSN = 0;
    int Lyric = 0;
    int HotKey = 0;
    int Picture = 0;
};

// Reads the record from the settings; a missing file or key reads as 0.
AppSettings readAppSettings(const SettingsStore& settings);

}  // namespace sonelle
