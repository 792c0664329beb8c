/*
 * Checks what happens before the player's window can open: choosing the folders, writing default
 * files, reading the session and holding the lock that keeps a second copy out. The folder
 * functions get the environment as arguments, so most cases need no real setup. Startup then runs
 * in a fixed order, with prepareFolders() first and prepareSession() on a store made after it. The
 * last lock test changes real environment variables and puts them back at its end.
 */
#include "core/app_folders.h"
#include "core/embedded_defaults.h"
#include "core/ini_file.h"
#include "core/settings_store.h"
#include "core/single_instance.h"
#include "core/startup.h"
#include "support/files.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using namespace sonelle;
using sonelle::testing::readBytes;
using sonelle::testing::TempHome;

TEST(AppFolders, ChoiceOrder)
{
    TempHome writable;
    // The folder of the executable is chosen only if it can be written to, so a real temporary
    // folder is used here and a path that does not exist stands for the opposite case.
    const QString exe = writable.path();
    EXPECT_EQ(chooseAppFolder("/opt/x", "/env", exe, "/xdg", "/home/u"), "/opt/x/");
    EXPECT_EQ(chooseAppFolder("", "/env", exe, "/xdg", "/home/u"), "/env/");
    EXPECT_EQ(chooseAppFolder("", "", exe, "/xdg", "/home/u"), exe);
    // From here on the data folder is used, with "sonelle/" added to it. An XDG path that is empty
    // or relative is ignored, and the default below the home folder takes its place.
    EXPECT_EQ(chooseAppFolder("", "", "/nonexistent-sonelle-bin/", "/xdg", "/home/u"), "/xdg/sonelle/");
    EXPECT_EQ(chooseAppFolder("", "", "/nonexistent-sonelle-bin/", "", "/home/u"), "/home/u/.local/share/sonelle/");
    EXPECT_EQ(chooseAppFolder("", "", "/nonexistent-sonelle-bin/", "relative", "/home/u"), "/home/u/.local/share/sonelle/");

    // Neither argument ends with a slash, yet the results are joined properly. Plug-ins are looked
    // for beside the executable, all the other paths lie below the application folder.
    const AppFolders folders = appFoldersAt("/h", "/nonexistent-sonelle-bin");
    EXPECT_EQ(folders.SettingsFile, "/h/Setting/Setting.ini");
    EXPECT_EQ(folders.PresetsFile, "/h/Setting/EQPresets.ini");
    EXPECT_EQ(folders.PlaylistFolder, "/h/Playlist/");
    EXPECT_EQ(folders.pluginFolder, "/nonexistent-sonelle-bin/Plugin/");
}

// An executable in PREFIX/bin beside PREFIX/lib/sonelle is installed: its plug-ins are in
// the library folder and its files in the user's data folder, even where bin/ is writable.
TEST(AppFolders, InstalledLayout)
{
    TempHome prefix;
    ASSERT_TRUE(QDir().mkpath(prefix.path() + "bin") && QDir().mkpath(prefix.path() + "lib/sonelle/Plugin"));
    const QString bin = prefix.path() + "bin/";
    EXPECT_EQ(installedPrefix(bin), prefix.path());
    // This bin/ is writable and would be chosen by the order tested above; being installed is what
    // sends the files to the data folder.
    EXPECT_EQ(chooseAppFolder("", "", bin, "/xdg", "/home/u"), "/xdg/sonelle/");
    EXPECT_EQ(appFoldersAt("/h", bin).pluginFolder, prefix.path() + "lib/sonelle/Plugin/");

    // A build folder, or a bin/ without the library folder beside it, runs in place.
    TempHome build;
    ASSERT_TRUE(QDir().mkpath(build.path() + "bin"));
    EXPECT_EQ(installedPrefix(build.path()), "");
    EXPECT_EQ(installedPrefix(build.path() + "bin/"), "");
    EXPECT_EQ(chooseAppFolder("", "", build.path() + "bin/", "/xdg", "/home/u"), build.path() + "bin/");
}

TEST(Startup, FirstStartWritesTheDefaults)
{
    TempHome home;
    // Neither "deep" nor "app" exists yet, so prepareFolders() has to create the parents as well.
    const AppFolders folders = appFoldersAt(home.path() + "deep/app", "/bin");
    prepareFolders(folders);
    // The store is made only after the defaults are on disk. It keeps what it has read, so one
    // that had read the file earlier would hold no values.
    const Session session = prepareSession(folders, SettingsStore(folders.SettingsFile));

    EXPECT_TRUE(QFileInfo(folders.PlaylistFolder).isDir());
    EXPECT_EQ(readBytes(folders.SettingsFile), defaultResource(QLatin1String(kSettingsResource)));
    EXPECT_EQ(readBytes(folders.PresetsFile), defaultResource(QLatin1String(kPresetsResource)));
    EXPECT_EQ(session.settings.SavedVolume, 15);
    EXPECT_EQ(session.settings.LoopIndex, 1);
    EXPECT_EQ(session.settings.Lyric, 1);
    EXPECT_EQ(session.settings.XCancel, 0);
    EXPECT_EQ(session.settings.SetMSN, 0);
    EXPECT_EQ(session.settings.Picture, 0);
    EXPECT_FALSE(session.QuitRequested);
}

TEST(Startup, KeepsExistingFilesAndReadsThem)
{
    TempHome home;
    const AppFolders folders = appFoldersAt(home.path(), "/bin");
    QDir().mkpath(folders.SettingsFolder);
    // The file gets only three keys, so the checks below can tell a value read from it from a
    // default filled in later.
    ASSERT_TRUE(WriteIni("Setting", "XCancel", "1", folders.SettingsFile));
    ASSERT_TRUE(WriteIni("Setting", "SavedVolume", "164.5", folders.SettingsFile));
    ASSERT_TRUE(WriteIni("HotKey", "HotKey", "1", folders.SettingsFile));

    prepareFolders(folders);
    const Session session = prepareSession(folders, SettingsStore(folders.SettingsFile));
    // QuitRequested is set here, where XCancel is 1, and stays clear after a first start, where it
    // is 0.
    EXPECT_TRUE(session.QuitRequested);
    // 164.5 is rounded to the even neighbour, 164.
    EXPECT_EQ(session.settings.SavedVolume, 164);
    EXPECT_EQ(session.settings.HotKey, 1);
    // A key missing from an existing file reads as 0, not as the 1 that the default file holds.
    EXPECT_EQ(session.settings.LoopIndex, 0);  // missing key
    EXPECT_FALSE(IniFile::load(folders.SettingsFile).contains("Windows", "Width"));
}

TEST(SingleInstanceLock, OneHolderAtATime)
{
    TempHome runtime;
    // Two objects in one process play the part of two running copies. The title is part of the
    // lock's identity, so another title in the same folder does not collide.
    SingleInstanceLock first("Title", runtime.path());
    SingleInstanceLock second("Title", runtime.path());
    SingleInstanceLock other("Other title", runtime.path());
    EXPECT_TRUE(first.tryAcquire());
    EXPECT_FALSE(second.tryAcquire());
    EXPECT_TRUE(other.tryAcquire());
    first.release();
    EXPECT_TRUE(second.tryAcquire());
}

// Without a runtime folder the lock lives in the shared temporary folder: a name another
// user took first, or a link planted there, is never used; the user's own folder left
// open is closed again.
TEST(SingleInstanceLock, TemporaryFolderFallbackIsPrivate)
{
    TempHome tmp;
    TempHome cache;
    // The old values are kept because the variables belong to the whole process, and tests that
    // run later would see the changes.
    const QByteArray oldTmp = qgetenv("TMPDIR");
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    // tempPath() follows TMPDIR, so it must be asked after the variable is set.
    const QString tmpRoot = QDir::tempPath();
    const QString planted = tmpRoot + QStringLiteral("/sonelle-%1").arg(getuid());
    const QByteArray native = QFile::encodeName(planted);

    // Free name: made private.
    EXPECT_EQ(SingleInstanceLock::defaultRuntimeFolder(), planted);
    struct stat st{};
    // lstat() describes the name itself and does not follow a link, so a link here could not pass
    // for a private folder.
    ASSERT_EQ(lstat(native.constData(), &st), 0);
    // The mask leaves only the permission bits, as st_mode also holds the file type.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Own folder left open: closed and used.
    ASSERT_EQ(chmod(native.constData(), 0777), 0);
    EXPECT_EQ(SingleInstanceLock::defaultRuntimeFolder(), planted);
    ASSERT_EQ(lstat(native.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A link to a folder elsewhere: not used, not followed.
    ASSERT_TRUE(QDir(planted).removeRecursively());
    TempHome elsewhere;
    ASSERT_EQ(symlink(QFile::encodeName(elsewhere.path()).constData(), native.constData()), 0);
    // With no runtime folder and this name taken, the answer must lie outside the temporary
    // folder, but there must be one.
    QString chosen = SingleInstanceLock::defaultRuntimeFolder();
    EXPECT_FALSE(chosen.startsWith(tmpRoot)) << chosen.toStdString();
    EXPECT_FALSE(chosen.isEmpty());
    // Removes the link itself, not the folder it points to, and frees the name for the next case.
    ASSERT_EQ(unlink(native.constData()), 0);

    // A folder of that name owned by another user (only root can set one up here).
    if (geteuid() == 0) {
        // The mode is already 0700, so only the owner can be the reason for turning this folder
        // down.
        ASSERT_EQ(mkdir(native.constData(), 0700), 0);
        ASSERT_EQ(chown(native.constData(), 65534, 65534), 0);
        chosen = SingleInstanceLock::defaultRuntimeFolder();
        EXPECT_FALSE(chosen.startsWith(tmpRoot)) << chosen.toStdString();
        // The replacement folder must also work: a lock can really be taken in it.
        SingleInstanceLock lock("Title", chosen);
        EXPECT_TRUE(lock.tryAcquire());
    }

    // A null array means the variable was not set before, so it is removed again instead of being
    // left set to empty text.
    oldTmp.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", oldTmp);
    oldRuntime.isNull() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", oldRuntime);
    oldCache.isNull() ? qunsetenv("XDG_CACHE_HOME") : qputenv("XDG_CACHE_HOME", oldCache);
}
