#pragma once

#include "core/app_folders.h"
#include "core/app_settings.h"

namespace sonelle {

class SettingsStore;

// What start-up has prepared before the main window loads.
struct Session {
    AppFolders folders;
    AppSettings settings;
    bool QuitRequested = false;  // closing the main window quits (XCancel = 1)
    // The ";"-separated patterns of the playable files, once the engine has started.
    QString SupportedPatterns;
};

// Start-up after the single-instance lock is held, before the settings are read: creates
// Playlist/ and Setting/ with their parents and writes Setting.ini and EQPresets.ini from
// the embedded defaults when they are missing. Failures do not stop it: an unwritable
// home simply leaves every setting at 0.
void prepareFolders(const AppFolders& folders);

// Reads the options record from the settings store (built on folders.SettingsFile once
// prepareFolders() has run).
Session prepareSession(const AppFolders& folders, const SettingsStore& settings);

}  // namespace sonelle
