#pragma once

// A player core for window tests: a real engine::Player on the silent output with a
// manual timeline, its settings in a store inside a fresh folder.

#include "audio/library.h"
#include "core/settings_store.h"
#include "engine/player.h"
#include "engine/timeline.h"
#include "support/temp_home.h"

#include <memory>

namespace sonelle::testing {

struct UiPlayer {
    explicit UiPlayer(engine::PlayerSettings settings = {})
        : store(std::make_unique<SettingsStore>(home.file(QStringLiteral("Setting.ini"))))
    {
        audio::LibraryOptions options;
        options.output = "null";
        options.manualClock = true;
        options.useEnvironment = false;
        library = std::make_unique<audio::Library>(options);
        settings.store = store.get();
        player = std::make_unique<engine::Player>(*library, std::move(settings), &timeline);
    }
    ~UiPlayer()
    {
        player.reset();
        library.reset();
    }

    // A setting as a fresh store reads it from the written file (-1 when the file
    // lacks it).
    int storedOnDisk(const char* key)
    {
        store->flush();
        SettingsStore reread(store->path());
        const QString section = QStringLiteral("Setting");
        return reread.contains(section, QLatin1String(key)) ? reread.number(section, QLatin1String(key)) : -1;
    }

    TempHome home;
    std::unique_ptr<SettingsStore> store;
    engine::ManualTimeline timeline;
    std::unique_ptr<audio::Library> library;
    std::unique_ptr<engine::Player> player;
};

}  // namespace sonelle::testing
