#pragma once

#include <QString>

namespace sonelle {

class HotKeyRegistrar;
class SettingsStore;

// The [HotKey] section of the settings file: Count (how many hotkeys to register),
// HotKey (on 1 / off 0, read with the other options at start-up) and HotKey1..HotKey22
// (the codes of hot_key_table.h). Every function here is given the settings store by its
// caller; UI thread only.

// Sets Count = 22 and the 22 default codes, leaving the on/off key as it is; the store
// writes them with its next write.
void WriteDefaultHotKeys(SettingsStore& settings);

// Registers the stored hotkeys: HotKey1 .. HotKey<Count>, each under its number as name.
// A Count below 1 (missing, or no number) writes the defaults and registers nothing this
// time; a Count above 22 registers the 22 commands only. A code without a key, or one the
// registrar refuses, is skipped silently. Returns how many were registered.
int RegisterAllHotKeys(HotKeyRegistrar& registrar, SettingsStore& settings);

// Unregisters the names "1" .. "22", whichever of them are registered.
void UnregisterAllHotKeys(HotKeyRegistrar& registrar);

}  // namespace sonelle
