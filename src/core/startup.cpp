#include "core/startup.h"

#include "core/embedded_defaults.h"

#include <QDir>
#include <QFileInfo>

namespace sonelle {

Session prepareSession(const AppFolders& folders)
{
    Session session;
    session.folders = folders;

    QDir().mkpath(folders.PlaylistFolder);
    // A fresh install needs the folder for its defaults, or every setting would read 0.
    QDir().mkpath(folders.SettingsFolder);
    if (!QFileInfo::exists(folders.SettingsFile))
        WriteResourceFile(QLatin1String(kSettingsResource), folders.SettingsFile);
    if (!QFileInfo::exists(folders.PresetsFile))
        WriteResourceFile(QLatin1String(kPresetsResource), folders.PresetsFile);

    session.settings = readAppSettings(folders.SettingsFile);
    session.QuitRequested = session.settings.XCancel == 1;
    return session;
}

}  // namespace sonelle
