#pragma once

// A main window on a fresh home with the default settings, on a real player core (silent
// output, manual clock), loaded and shown.

#include "audio/library.h"
#include "core/app_folders.h"
#include "core/settings_store.h"
#include "core/startup.h"
#include "engine/player.h"
#include "engine/timeline.h"
#include "playlist/playlist_collection.h"
#include "support/temp_home.h"
#include "ui/main/frm_main.h"

#include <QWidget>

#include <memory>

namespace sonelle::testing {

struct MainWindowRig {
    MainWindowRig()
        : folders(appFoldersAt(home.path(), home.path())),
          store((prepareFolders(folders), std::make_unique<SettingsStore>(folders.SettingsFile))),
          session(prepareSession(folders, *store))
    {
        audio::LibraryOptions options;
        options.output = "null";
        options.manualClock = true;
        options.useEnvironment = false;
        library = std::make_unique<audio::Library>(options);
        player = std::make_unique<engine::Player>(*library, engine::playerSettingsFrom(*store), &timeline);
        window = std::make_unique<frmMain>(session, *store, ShowRequest::Normal, *player, playlists);
        window->Form_Load();
        window->show();
    }
    ~MainWindowRig()
    {
        window.reset();
        player.reset();
    }

    // A part of the window by its object name.
    QWidget* part(const char* name) const { return window->findChild<QWidget*>(QLatin1String(name)); }

    TempHome home;
    AppFolders folders;
    std::unique_ptr<SettingsStore> store;
    Session session;
    engine::ManualTimeline timeline;
    std::unique_ptr<audio::Library> library;
    std::unique_ptr<engine::Player> player;
    PlaylistCollection playlists;
    std::unique_ptr<frmMain> window;
};

}  // namespace sonelle::testing
