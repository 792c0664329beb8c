#include "core/startup.h"

#include "core/embedded_defaults.h"

#include <QDir>
#include <QFileInfo>

namespace sonelle {

void prepareFolders(const AppFolders& folders)
{
    QDir().mkpath(folders.PlaylistFolder);
    // A fresh install needs the folder for its defaults, or every setting would read 0.
    QDir().mkpath(folders.SettingsFolder);
    if (!QFileInfo::exists(folders.SettingsFile))
        WriteResourceFile(QLatin1String(kSettingsResource), folders.SettingsFile);
    if (!QFileInfo::exists(folders.PresetsFile))
        WriteResourceFile(QLatin1String(kPresetsResource), folders.PresetsFile);
}

Session prepareSession(const AppFolders& folders, const SettingsStore& settings)
{
    Session session;
    session.folders = folders;
    session.settings = readAppSettings(settings);
    session.QuitRequested = session.settings.XCancel == 1;
    return session;
}

}  // namespace sonelle
