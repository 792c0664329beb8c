#pragma once

#include <QString>

namespace sonelle {

// Where the player keeps its files. Every folder text ends with "/".
struct AppFolders {
    QString home;            // the application folder
    QString SettingsFolder;  // home + "Setting/"
    QString SettingsFile;    // SettingsFolder + "Setting.ini"
    QString PresetsFile;     // SettingsFolder + "EQPresets.ini"
    QString PlaylistFolder;  // home + "Playlist/"
    QString pluginFolder;    // exeFolder + "Plugin/", or PREFIX/lib/sonelle/Plugin/ when installed
};

// The install prefix (ending with "/") of an executable in PREFIX/bin/ beside
// PREFIX/lib/sonelle/, the layout `cmake --install` and the package give; empty for a
// build that runs in place. An installed player is never portable: its folder is shared.
QString installedPrefix(const QString& exeFolder);

// Picks the application folder, first match wins: the --home option, the
// SONELLE_HOME variable, the executable's own folder when it is writable and not an
// installed prefix's bin/ (a portable install), else "$XDG_DATA_HOME/sonelle" (~/.local/share/sonelle when unset).
// Empty arguments count as not given.
QString chooseAppFolder(const QString& homeOption, const QString& homeVariable,
                        const QString& exeFolder, const QString& xdgDataHome,
                        const QString& userHome);

// The same choice from the process environment.
QString chooseAppFolder(const QString& homeOption, const QString& exeFolder);

AppFolders appFoldersAt(const QString& home, const QString& exeFolder);

// The folder of the running executable (from /proc/self/exe), ending with "/".
QString executableFolder();

}  // namespace sonelle
