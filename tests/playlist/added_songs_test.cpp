// What adding dropped or chosen paths appends: folders searched in order, lists imported,
// and every kind of path that names no song skipped without hanging.

#include "playlist/added_songs.h"

#include "support/files.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

using namespace sonelle;
using sonelle::testing::TempHome;
using sonelle::testing::writeBytes;

namespace {

AddOptions addOptions()
{
    AddOptions options;
    options.import.supportedExtensions = QStringLiteral(".MP3.OGG.WAV.FLAC.");
    options.import.streamSeconds = [](const QString&) { return std::optional<double>(600.0); };
    options.supportedPatterns = QStringLiteral("*.mp3;*.ogg;*.wav;*.flac");
    return options;
}

QStringList filesOf(const std::vector<clsItem>& songs)
{
    QStringList files;
    for (const clsItem& song : songs)
        files << song.File;
    return files;
}

}  // namespace

TEST(AddedSongs, AFolderAndListsInOrderAndOtherFilesIgnored)
{
    TempHome home;
    const QString f = home.path();
    ASSERT_TRUE(QDir().mkpath(home.file("Music/Sub")));
    // main.c and x.3 pass the search's extension test (the ends of "*.flac" and "*.mp3"),
    // but are no songs.
    for (const char* name : {"Music/b.mp3", "Music/A.mp3", "Music/Sub/c.ogg", "Music/cover.jpg", "Music/main.c",
                             "Music/x.3", "one.mp3", "notes.txt"})
        ASSERT_TRUE(writeBytes(home.file(name), "x"));
    ASSERT_TRUE(writeBytes(home.file("list.m3u"), "#EXTM3U\r\none.mp3\r\nhttp://radio.example/live\r\n"));

    const std::vector<clsItem> songs =
        songsOfPaths({home.file("Music"), home.file("list.m3u"), home.file("notes.txt")}, addOptions());
    EXPECT_EQ(filesOf(songs), (QStringList{f + "Music/A.mp3", f + "Music/b.mp3", f + "Music/Sub/c.ogg", f + "one.mp3",
                                           "http://radio.example/live"}));
    EXPECT_EQ(songs[0].Tag, 0);  // tags still to read
    EXPECT_EQ(songs[4].Http, 1);

    // The playlist chooser takes lists only.
    EXPECT_EQ(filesOf(songsOfPlaylistFiles({home.file("one.mp3"), home.file("list.m3u")}, addOptions())),
              (QStringList{f + "one.mp3", "http://radio.example/live"}));
}

// Paths that name no song add nothing and never wait: a named pipe is never opened (it
// would wait for a writer), a sparse 2 GB list is refused by its size.
TEST(AddedSongs, PathsThatNameNoSongAreSkipped)
{
    TempHome home;
    const QString f = home.path();
    ASSERT_TRUE(writeBytes(home.file("good.mp3"), "x"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(home.file("pipe.mp3")).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(home.file("pipe.m3u")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(home.file("gone.mp3"), home.file("broken.mp3")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), home.file("device.mp3")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), home.file("device.m3u")));
    ASSERT_TRUE(sonelle::testing::makeSparseFile(home.file("huge.m3u"), qint64(2) << 30, "good.mp3\r\n"));
    ASSERT_TRUE(writeBytes(home.file("line\nbreak.mp3"), "x"));
    ASSERT_TRUE(writeBytes(home.file("lost.cue"), "FILE \"missing.flac\" WAVE\r\nTRACK 01 AUDIO\r\nINDEX 01 00:00:00\r\n"));
    // A name whose bytes are not UTF-8, in a folder of its own.
    ASSERT_TRUE(QDir().mkpath(home.file("raw")));
    const QByteArray rawName = QFile::encodeName(home.file("raw/")) + "caf\xe9.mp3";
    const int fd = ::open(rawName.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);

    const QStringList paths{home.file("missing.mp3"), home.file("pipe.mp3"),   home.file("pipe.m3u"),
                            home.file("broken.mp3"),  home.file("device.mp3"), home.file("device.m3u"),
                            home.file("huge.m3u"),    home.file("lost.cue"),   home.file("raw"),
                            home.file(QStringLiteral("raw/caf\uFFFD.mp3")), home.file("line\nbreak.mp3"), home.file("good.mp3")};
    const auto start = std::chrono::steady_clock::now();
    const std::vector<clsItem> songs = songsOfPaths(paths, addOptions());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));  // and above all, returns
    // The name with a line break is a file like any other; the good file comes last.
    EXPECT_EQ(filesOf(songs), (QStringList{f + "line\nbreak.mp3", f + "good.mp3"}));
}
