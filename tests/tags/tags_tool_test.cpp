// sonelle-tool tags read / tags write / title, and saves killed at random moments.

#include "support/files.h"
#include "support/run_program.h"
#include "support/temp_home.h"
#include "tag_fixtures.h"
#include "tags/tag_bytes.h"
#include "tags/tag_reader.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <sys/stat.h>

using namespace sonelle;
using sonelle::testing::makeAudio;
using sonelle::testing::readBytes;
using sonelle::testing::runTool;
using sonelle::testing::TempHome;

namespace {

QStringList writeArgs(const QString& path, int type, const TagFields& f)
{
    return {"tags", "write", path, "--type", QString::number(type), "--title", f.Title, "--artist", f.Artist,
            "--album", f.Album, "--album-artist", f.AlbumArtist, "--year", f.Year, "--comment", f.Comment,
            "--track", f.Track, "--genre", f.Genre, "--lyrics", f.Lyrics};
}

QByteArray sha1(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

}  // namespace

TEST(TagsTool, WriteThenReadAsJsonAndText)
{
    TempHome home;
    const QString path = home.file("a.mp3");
    ASSERT_TRUE(makeAudio(path, {"-c:a", "libmp3lame"}));
    TagFields fields = sonelle::testing::richFields();
    TagFields onCommandLine = fields;
    onCommandLine.Comment.replace("\r\n", "\n");  // a shell gives LF; the tool widens it to CR LF
    const sonelle::testing::ProgramRun write = runTool(writeArgs(path, 4, onCommandLine));
    ASSERT_EQ(write.status, 0) << write.err.toStdString();
    EXPECT_EQ(ReadTagFields(path), fields);

    const sonelle::testing::ProgramRun json = runTool({"tags", "read", path, "--json"});
    ASSERT_EQ(json.status, 0) << json.err.toStdString();
    const QJsonObject object = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(object.size(), 9);
    EXPECT_EQ(object["Title"].toString(), fields.Title);
    EXPECT_EQ(object["AlbumArtist"].toString(), fields.AlbumArtist);
    EXPECT_EQ(object["Lyrics"].toString(), fields.Lyrics);
    EXPECT_EQ(object["Track"].toString(), "3/12");

    const sonelle::testing::ProgramRun text = runTool({"tags", "read", path});
    EXPECT_TRUE(text.out.startsWith(QStringLiteral("Title: ") + fields.Title + "\n")) << text.out.toStdString();
    EXPECT_TRUE(text.out.contains("Comment: 第一行\n  second line ü\n")) << text.out.toStdString();

    // Absent options clear the fields.
    ASSERT_EQ(runTool({"tags", "write", path, "--type", "1", "--title", "Only"}).status, 0);
    TagFields only;
    only.Title = "Only";
    EXPECT_EQ(ReadTagFields(path), only);

    const sonelle::testing::ProgramRun title = runTool({"title", path});
    EXPECT_EQ(title.status, 0);
    EXPECT_EQ(title.out, "Only\n");
}

TEST(TagsTool, ErrorsAndUntaggedTypes)
{
    TempHome home;
    const QString flac = home.file("a.flac");
    ASSERT_TRUE(makeAudio(flac, {"-c:a", "flac", "-metadata", "title=Kept"}));
    const QByteArray before = readBytes(flac);
    const sonelle::testing::ProgramRun untouched = runTool({"tags", "write", flac, "--type", "1", "--title", "X"});
    EXPECT_EQ(untouched.status, 0);
    EXPECT_TRUE(untouched.out.contains("left unchanged"));
    EXPECT_EQ(readBytes(flac), before);

    struct Case {
        QStringList args;
        int status;
        const char* error;
    };
    const Case cases[] = {
        {{"tags", "write", flac, "--type", "5"}, 2, "--type must be 0..4"},
        {{"tags", "write", flac, "--title", "x"}, 2, "usage: tags write"},
        {{"tags", "write", flac, "--type", "1", "--bogus", "x"}, 2, "unknown option '--bogus'"},
        {{"tags", "write", home.file("missing.mp3"), "--type", "1"}, 1, "此音樂正在播放中"},
        {{"tags", "read", home.file("missing.mp3")}, 1, "no such file"},
        {{"tags", "read"}, 2, "usage: tags read"},
        {{"tags"}, 2, "usage: tags read"},
        {{"title", home.file("missing.mp3")}, 1, "no such file"},
    };
    for (const Case& c : cases) {
        const sonelle::testing::ProgramRun run = runTool(c.args);
        EXPECT_EQ(run.status, c.status) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.error))) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(home.file("missing.mp3")));
}

// A write that fails half-way (here the file size limit, as a full disk would) is
// reported and leaves the old file as it was, with nothing beside it.
TEST(TagsTool, FailedWriteKeepsTheOldFile)
{
    TempHome home;
    const QString path = home.file("a.mp3");
    ASSERT_TRUE(makeAudio(path, {"-c:a", "libmp3lame", "-b:a", "192k"}, 10));
    const QByteArray before = readBytes(path);
    ASSERT_GT(before.size(), 100 * 1024);
    const QString command = QStringLiteral("trap '' XFSZ; ulimit -f 50; exec \"$0\" \"$@\"");
    const sonelle::testing::ProgramRun run = sonelle::testing::runProgram(
        "bash", QStringList{"-c", command, SONELLE_BUILD_DIR "/sonelle-tool", "tags", "write", path, "--type", "1",
                            "--title", "New"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("無法儲存標籤：")) << run.err.toStdString();
    EXPECT_EQ(readBytes(path), before);
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.mp3"});
}

// The size of the file a running process writes beside `target` (its working copy, which
// may have no name yet), read through the process's descriptors; 0 before it exists.
static qint64 workingCopyBytes(qint64 pid, const QString& target)
{
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    const QString folder = QFileInfo(target).absolutePath() + u'/';
    for (const QString& fd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        const QString opened = QFile::symLinkTarget(fds.filePath(fd));
        if (!opened.startsWith(folder) || opened == target)
            continue;
        struct stat st{};
        if (::stat(QFile::encodeName(fds.filePath(fd)).constData(), &st) == 0 && S_ISREG(st.st_mode))
            return st.st_size;
    }
    return 0;
}

// Killing the writer at any point of its copy never leaves the file missing, cut short or
// under another name: it is always either the old or the new file.
TEST(TagsTool, SavesKilledAtRandomMomentsLeaveOldOrNewFile)
{
    TempHome home;
    const QString path = home.file("big.mp3");
    ASSERT_TRUE(makeAudio(path, {"-c:a", "libmp3lame", "-b:a", "320k", "-write_xing", "0", "-id3v2_version", "0"}, 4));
    const QByteArray piece = readBytes(path);
    ASSERT_GT(piece.size(), 100000);
    QByteArray audio;
    while (audio.size() < 20 * 1024 * 1024)
        audio += piece;  // whole MPEG frames one after another: still a valid stream
    ASSERT_TRUE(sonelle::testing::writeBytes(path, audio));

    TagFields a;
    a.Title = "Version A";
    a.Artist = "甲";
    TagFields b;
    b.Title = "Version B with a longer title";
    b.Album = "乙";
    b.Year = "2024";
    const QByteArray hashA = sha1(buildId3v2Tag(a, 4) + audio + buildApeTag(a));
    const QByteArray hashB = sha1(buildId3v2Tag(b, 4) + audio + buildApeTag(b));

    ASSERT_EQ(runTool(writeArgs(path, 4, a)).status, 0);
    ASSERT_EQ(sha1(readBytes(path)), hashA);
    const qint64 fullBytes = readBytes(path).size();

    // Each save is killed once its working copy holds a chosen number of bytes, spread over
    // the whole copy; a fifth of the marks lie beyond the end, so those saves complete.
    int completed = 0;
    int interrupted = 0;
    QByteArray current = hashA;
    for (int i = 0; i < 200; ++i) {
        const bool toB = i % 2 == 0;
        const qint64 killAt = fullBytes * ((i * 37) % 200) / 160;
        QProcess writer;
        writer.start(QStringLiteral(SONELLE_BUILD_DIR "/sonelle-tool"), writeArgs(path, 4, toB ? b : a));
        ASSERT_TRUE(writer.waitForStarted());
        const qint64 pid = writer.processId();
        while (!writer.waitForFinished(0) && workingCopyBytes(pid, path) < killAt)
            QThread::usleep(200);
        writer.kill();  // SIGKILL
        writer.waitForFinished();
        const bool finished = writer.exitStatus() == QProcess::NormalExit && writer.exitCode() == 0;

        const QByteArray bytes = readBytes(path);
        const QByteArray hash = sha1(bytes);
        ASSERT_TRUE(hash == hashA || hash == hashB) << "save " << i << ": " << bytes.size() << " bytes";
        if (finished) {
            ASSERT_EQ(hash, toB ? hashB : hashA) << "save " << i;
        }
        if (hash != current) {
            ++completed;
            current = hash;
        } else {
            ++interrupted;
        }
        // A kill between naming the finished copy and the rename leaves that copy; the
        // next save clears it, so a completed save leaves the file alone.
        const QStringList files = QDir(home.path()).entryList(QDir::Files | QDir::Hidden);
        if (finished)
            ASSERT_EQ(files, QStringList{"big.mp3"}) << "save " << i;
        else
            ASSERT_TRUE(files == QStringList{"big.mp3"} ||
                        (files.size() == 2 && files.contains("big.mp3") && files.filter(".big.mp3.").size() == 1))
                << "save " << i << ": " << files.join(u' ').toStdString();
    }
    // Both outcomes really happened, so the kills landed inside the saves.
    EXPECT_GT(completed, 10);
    EXPECT_GT(interrupted, 10);
    std::printf("%d saves completed, %d interrupted\n", completed, interrupted);

}

// A save clears only the copies saves leave (".NAME.sonelle-save-" and six letters or
// digits) written before it began; every other file beside the song is the user's, however
// much its name looks like a copy.
TEST(TagsTool, SavesClearOnlyTheirOwnLeftCopies)
{
    TempHome home;
    const QString path = home.file("t.mp3");
    ASSERT_TRUE(makeAudio(path, {"-c:a", "libmp3lame", "-b:a", "128k"}, 1));
    const QStringList users = {".t.mp3.backup", ".t.mp3.orig-1", ".t.mp3.Ab12Cd", ".t.mp3.sonelle-save-Ab12C",
                               ".t.mp3.sonelle-save-Ab12Cd7", ".t.mp3.sonelle-save-Ab-2Cd", ".t.mp3.sonelle-kept-Ab12Cd",
                               ".u.mp3.sonelle-save-Ab12Cd", "t.mp3.sonelle-save-Ab12Cd"};
    for (const QString& name : users)
        ASSERT_TRUE(sonelle::testing::writeBytes(home.file(name), "the user's"));
    // Left by a killed save a minute ago: cleared.
    const QString left = home.file(".t.mp3.sonelle-save-Xy34Zw");
    ASSERT_TRUE(sonelle::testing::writeBytes(left, "left by a killed save"));
    QFile leftFile(left);
    ASSERT_TRUE(leftFile.open(QIODevice::ReadWrite));
    ASSERT_TRUE(leftFile.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    leftFile.close();
    // Written after this save began (by another save still under way): kept.
    const QString busy = home.file(".t.mp3.sonelle-save-Busy01");
    ASSERT_TRUE(sonelle::testing::writeBytes(busy, "another save's copy"));
    QFile busyFile(busy);
    ASSERT_TRUE(busyFile.open(QIODevice::ReadWrite));
    ASSERT_TRUE(busyFile.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    busyFile.close();

    TagFields fields;
    fields.Title = "Saved";
    const sonelle::testing::ProgramRun run = runTool(writeArgs(path, 3, fields));
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    QStringList expected = users + QStringList{".t.mp3.sonelle-save-Busy01", "t.mp3"};
    expected.sort();
    QStringList files = QDir(home.path()).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    EXPECT_EQ(files, expected);
    for (const QString& name : users)
        EXPECT_EQ(readBytes(home.file(name)), "the user's") << name.toStdString();
}
