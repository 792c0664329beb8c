/*
 * Works out where the player's data and plug-ins live from an option, the environment and the
 * place of the executable. chooseAppFolder picks the home folder and appFoldersAt derives the
 * other paths from it by joining text, without creating anything. Both rely on installedPrefix: an
 * installed copy gets no portable home and takes its plug-ins from under the prefix.
 */
#include "core/app_folders.h"

#include <QDir>
#include <QFileInfo>

namespace sonelle {
namespace {

QString withSlash(QString path)
{
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

}  // namespace

QString installedPrefix(const QString& exeFolder)
{
    const QDir bin(exeFolder);
    if (exeFolder.isEmpty() || bin.dirName() != QLatin1String("bin"))
        return {};
    // "/usr/bin/" gives the prefix "/usr/", which counts only if "/usr/lib/sonelle" is a folder.
    const QString prefix = withSlash(QFileInfo(bin.absolutePath()).absolutePath());
    return QFileInfo(prefix + QStringLiteral("lib/sonelle")).isDir() ? prefix : QString();
}

QString chooseAppFolder(const QString& homeOption, const QString& homeVariable,
                        const QString& exeFolder, const QString& xdgDataHome,
                        const QString& userHome)
{
    if (!homeOption.isEmpty())
        return withSlash(QDir(homeOption).absolutePath());
    if (!homeVariable.isEmpty())
        return withSlash(QDir(homeVariable).absolutePath());
    // The prefix test is separate from the writable test because a user with enough rights could
    // write to an installed bin/ as well.
    if (!exeFolder.isEmpty() && installedPrefix(exeFolder).isEmpty() && QFileInfo(exeFolder).isWritable())
        return withSlash(exeFolder);
    // The XDG rules ignore a relative XDG_DATA_HOME.
    const QString dataHome = xdgDataHome.startsWith(u'/') ? xdgDataHome
                                                          : userHome + QStringLiteral("/.local/share");
    return withSlash(dataHome) + QStringLiteral("sonelle/");
}

QString chooseAppFolder(const QString& homeOption, const QString& exeFolder)
{
    return chooseAppFolder(homeOption, qEnvironmentVariable("SONELLE_HOME"), exeFolder,
                           qEnvironmentVariable("XDG_DATA_HOME"), QDir::homePath());
}

AppFolders appFoldersAt(const QString& home, const QString& exeFolder)
{
    AppFolders folders;
    folders.home = withSlash(home);
    folders.SettingsFolder = folders.home + QStringLiteral("Setting/");
    folders.SettingsFile = folders.SettingsFolder + QStringLiteral("Setting.ini");
    folders.PresetsFile = folders.SettingsFolder + QStringLiteral("EQPresets.ini");
    folders.PlaylistFolder = folders.home + QStringLiteral("Playlist/");
    const QString prefix = installedPrefix(exeFolder);
    // Plug-ins follow the executable, not home, so a --home option does not move them.
    folders.pluginFolder = prefix.isEmpty() ? withSlash(exeFolder) + QStringLiteral("Plugin/")
                                            : prefix + QStringLiteral("lib/sonelle/Plugin/");
    return folders;
}

QString executableFolder()
{
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    // The link target is an absolute path, so the answer does not depend on the working directory
    // or on how the program was started.
    return withSlash(QFileInfo(exe.symLinkTarget()).absolutePath());
}

}  // namespace sonelle
