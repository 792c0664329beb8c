#pragma once

#include "core/app_folders.h"
#include "core/app_settings.h"

namespace sonelle {

// What start-up has prepared before the main window loads.
struct Session {
    AppFolders folders;
    AppSettings settings;
    bool QuitRequested = false;  // closing the main window quits (XCancel = 1)
};

// Start-up after the single-instance lock is held: creates Playlist/ and Setting/ with
// their parents, writes Setting.ini and EQPresets.ini from the embedded defaults when
// they are missing, and reads the settings. Failures do not stop it: an unwritable home
// simply leaves every setting at 0.
Session prepareSession(const AppFolders& folders);

}  // namespace sonelle
