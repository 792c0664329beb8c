// What folder mode reads from the disk and how the tree finds its nodes by path: the
// path table, the subfolder listing with its odd entries, and the folder's song list.

#include "folders/folder_listing.h"
#include "folders/folder_path_table.h"
#include "folders/folder_scan.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace sonelle;
using sonelle::testing::TempHome;

namespace {

// Creates an empty file, or empties an existing one. ASSERT_TRUE returns from this helper only, so
// after a failed open the calling test still runs on, already marked as failed.
void touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// Sorted, so that comparisons don't depend on the order in which the disk lists its entries.
QStringList names(const std::vector<SubFolder>& folders)
{
    QStringList list;
    for (const SubFolder& folder : folders)
        list << folder.name;
    list.sort();
    return list;
}

TEST(PathPrefixes, EveryFolderOnTheWayWithTheSeparator)
{
    struct Case {
        QString path;
        QStringList prefixes;
    };
    // A final separator makes no difference to the result, and a path that doesn't start at the
    // root has no prefixes at all.
    const Case cases[] = {
        {"/music/pop", {"/", "/music/", "/music/pop/"}},
        {"/music/pop/", {"/", "/music/", "/music/pop/"}},
        {"/", {"/"}},
        {"music/pop", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathPrefixes(c.path), c.prefixes) << c.path.toStdString();
}

TEST(FolderPathTable, FindsTheFirstLiveRecordExactly)
{
    FolderPathTable table;
    int nodes[4];
    table.resetRoot();
    // Indices below 256 are filled by set, while append hands out 256 and up. That is why the
    // first append gives 256 although only two records were set.
    table.set(0, "/home/u/Documents/", &nodes[0]);
    table.set(1, "/", &nodes[1]);
    EXPECT_EQ(table.append("/home/", &nodes[2]), 256);
    // A path may be recorded twice. The search returns the lower index, 256, until that record is
    // forgotten, and then 257.
    const int again = table.append("/home/", &nodes[3]);
    EXPECT_EQ(again, 257);
    EXPECT_EQ(table.find("/home/"), 256);
    EXPECT_EQ(table.find("/HOME/"), -1) << "letter case is kept";
    EXPECT_EQ(table.find("/home"), -1);
    // A node that was read again leaves a stale record, which is never found.
    table.forget(256);
    EXPECT_EQ(table.find("/home/"), again);
    // Forgetting clears the node but keeps the path and the index, so later records don't move.
    EXPECT_EQ(table.node(256), nullptr);
    EXPECT_EQ(table.path(256), QStringLiteral("/home/"));
    // Rebuilding the root's children starts the table afresh.
    table.resetRoot();
    EXPECT_EQ(table.size(), 256);
    EXPECT_EQ(table.find("/"), -1);
    EXPECT_EQ(table.append("/x/", &nodes[0]), 256);
}

TEST(FolderScan, SubfoldersAreFoldersAndLinksToFoldersOnly)
{
    TempHome home;
    const QString root = home.path();
    ASSERT_TRUE(QDir(root).mkpath("b/inner"));
    ASSERT_TRUE(QDir(root).mkpath("a"));
    touch(root + "file.mp3");
    // Link targets are relative to the folder holding the link. Of the entries made here, toA and
    // self lead to folders; dangling has no target, loop points at itself and can't be resolved,
    // and the pipe is no folder.
    ASSERT_EQ(symlink("a", QFile::encodeName(root + "toA").constData()), 0);
    ASSERT_EQ(symlink("nowhere", QFile::encodeName(root + "dangling").constData()), 0);
    ASSERT_EQ(symlink("loop", QFile::encodeName(root + "loop").constData()), 0);
    ASSERT_EQ(symlink(".", QFile::encodeName(root + "self").constData()), 0);
    ASSERT_EQ(mkfifo(QFile::encodeName(root + "pipe").constData(), 0600), 0);

    // The flag tells an unreadable folder from one that is merely empty, since both give an empty
    // list. It is true after this call, so the missing folder below must actively set it to false.
    bool readable = false;
    const std::vector<SubFolder> folders = listSubfolders(root, &readable);
    EXPECT_TRUE(readable);
    EXPECT_EQ(names(folders), (QStringList{"a", "b", "self", "toA"}));
    for (const SubFolder& folder : folders) {
        // The path is built from the link's own name, not its target: toA stays toA/ and isn't
        // turned into a/.
        EXPECT_EQ(folder.path, root + folder.name + u'/');
        EXPECT_TRUE(folder.textual);
    }
    EXPECT_TRUE(HasSubfolder(root));
    // Here b holds inner, while a is an empty folder, so only b has something to expand.
    EXPECT_TRUE(HasSubfolder(root + "b/"));
    EXPECT_FALSE(HasSubfolder(root + "a/"));
    // A link back to its own folder is a folder that can be opened again and again.
    EXPECT_TRUE(HasSubfolder(root + "self/self/self/"));

    EXPECT_TRUE(listSubfolders(root + "missing/", &readable).empty());
    EXPECT_FALSE(readable);
    EXPECT_FALSE(HasSubfolder(root + "missing/"));
    EXPECT_FALSE(HasSubfolder(root + "file.mp3/"));
}

TEST(FolderScan, ANameThatIsNotTextIsShownButMarked)
{
    TempHome home;
    // The byte E9 opens a three-byte sequence in UTF-8 and nothing follows it, so the name can't
    // be decoded. It is created with mkdir on raw bytes because a QString could not carry that
    // byte through.
    const QByteArray raw = QFile::encodeName(home.path()) + "caf\xe9";
    ASSERT_EQ(mkdir(raw.constData(), 0755), 0);
    const std::vector<SubFolder> folders = listSubfolders(home.path());
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_FALSE(folders[0].textual);
    EXPECT_TRUE(folders[0].name.startsWith(QStringLiteral("caf")));
    // The decoded path leads nowhere: the folder reads as empty, nothing breaks.
    EXPECT_TRUE(listFolderSongs(folders[0].path, "*.mp3").empty());
}

TEST(FolderListing, PlayableFilesByNameWithTheirTitles)
{
    TempHome home;
    // The patterns ignore letter case, so x.y.MP3 matches *.mp3, while c.txt and noext match
    // neither pattern.
    for (const char* name : {"b.mp3", "A.ogg", "c.txt", "x.y.MP3", "noext"})
        touch(home.file(name));
    // A folder whose name matches the pattern is not a song, and the listing doesn't descend into
    // it: deep.mp3 must not appear among the three.
    ASSERT_TRUE(QDir(home.path()).mkpath("sub.mp3"));
    touch(home.file("sub.mp3/deep.mp3"));
    const std::vector<clsItem> songs = listFolderSongs(home.path(), "*.mp3;*.ogg");
    ASSERT_EQ(songs.size(), 3u);
    // Only the last extension is cut from a title, so x.y.MP3 becomes x.y. File keeps the name
    // exactly as on the disk, including the capital extension.
    const QString titles[] = {"A", "b", "x.y"};
    for (size_t i = 0; i < songs.size(); ++i) {
        EXPECT_EQ(songs[i].Title, titles[i]);
        EXPECT_EQ(songs[i].File, home.path() + titles[i] + (i == 0 ? ".ogg" : i == 1 ? ".mp3" : ".MP3"));
        EXPECT_EQ(songs[i].Time, 0);
        EXPECT_TRUE(songs[i].Artist.isEmpty());
    }
    // Without a final separator the same; a missing folder gives nothing.
    EXPECT_EQ(listFolderSongs(home.path().chopped(1), "*.mp3;*.ogg").size(), 3u);
    EXPECT_TRUE(listFolderSongs(home.path() + "missing", "*.mp3").empty());
}

TEST(FolderScan, DrivesAreRealMountedFolders)
{
    EXPECT_EQ(rootDrive().path, QStringLiteral("/"));
    // The list may be empty on a machine with no other mounts; the checks then apply to no drive,
    // and the root is still tested above.
    for (const Drive& drive : otherDrives()) {
        SCOPED_TRACE(drive.path.toStdString());
        EXPECT_NE(drive.path, QStringLiteral("/"));
        EXPECT_TRUE(drive.path.endsWith(u'/'));
        EXPECT_TRUE(QFileInfo(drive.path).isDir());
        for (const char* system : {"/proc/", "/sys/", "/dev/"})
            EXPECT_FALSE(drive.path.startsWith(QLatin1String(system)));
    }
    EXPECT_FALSE(documentsFolder().isEmpty());
    EXPECT_TRUE(documentsFolder().endsWith(u'/'));
}

}  // namespace
