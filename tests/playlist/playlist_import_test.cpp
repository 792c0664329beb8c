// M3U, M3U8 and PLS import, and the M3U8 export read back through the import.

#include "core/utf16_text.h"
#include "playlist/m3u8_export.h"
#include "playlist/playlist_import.h"
#include "playlist/playlist_model.h"
#include "support/files.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace sonelle;
using sonelle::testing::readBytes;
using sonelle::testing::TempHome;
using sonelle::testing::utf16BeWithMark;
using sonelle::testing::writeBytes;

namespace {

const QString kExtensions = QStringLiteral(".MP1.MP2.MP3.OGG.WAV.AIF.AIFC.AIFF.");

// A folder with a few audio files (empty files: the import only looks for them).
class ListFolder {
public:
    ListFolder()
    {
        QDir(m_home.path()).mkpath("sub");
        for (const char* name : {"a.mp3", "sub/b.mp3", "c.txt", "Song.OGG", "七里香.mp3", "\xF0\x9F\x8E\xB5 x.mp3"})
            writeBytes(m_home.file(QString::fromUtf8(name)), QByteArray());
    }
    QString folder() const { return m_home.path(); }
    QString file(const QString& name) const { return m_home.file(name); }

    ImportOptions options() const
    {
        ImportOptions options;
        options.supportedExtensions = kExtensions;
        options.workingFolder = folder();
        return options;
    }

    QStringList m3uFiles(const QByteArray& bytes) const { return files(m3uSongs(bytes, folder(), options())); }
    QStringList plsFiles(const QByteArray& bytes) const { return files(plsSongs(bytes, options())); }

    static QStringList files(const std::vector<clsItem>& songs)
    {
        QStringList out;
        for (const clsItem& song : songs)
            out << song.File;
        return out;
    }

private:
    TempHome m_home;
};

const QString kEmojiName = QString::fromUtf8("\xF0\x9F\x8E\xB5 x.mp3");
const QString kUnicodeList = QString::fromUtf8("#EXTM3U\r\n\xF0\x9F\x8E\xB5 x.mp3\r\n七里香.mp3\r\nsub\\b.mp3\r\n");

}  // namespace

TEST(PlaylistImport, HasExtension)
{
    struct Case { const char* path; int list; bool expected; };
    const Case cases[] = {
        {"/m/a.mp3", kAudioExtensions, true},
        {"/m/a.Mp3", kAudioExtensions, true},
        {"/m/a.mp", kAudioExtensions, false},     // only whole elements of the list
        {"/m/a.aif", kAudioExtensions, true},
        {"/m/a.if", kAudioExtensions, false},
        {"/m/a.flac", kAudioExtensions, false},
        {"/m/a", kAudioExtensions, false},
        {"/m/a.", kAudioExtensions, false},
        {"/m/list.m3u", kM3uExtensions, true},
        {"/m/list.M3U8", kM3uExtensions, true},
        {"/m/list.m3", kM3uExtensions, false},
        {"/m/list.pls", kPlsExtensions, true},
        {"/m/list.pls", kM3uExtensions, false},
        {"/m/disc.cue", kCueExtensions, true},
        {"/m/disc.cue", 4, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasExtension(c.path, c.list, kExtensions), c.expected) << c.path << " list " << c.list;
}

TEST(PlaylistImport, StreamAddresses)
{
    EXPECT_TRUE(isStreamAddress(u"http://a"));
    EXPECT_TRUE(isStreamAddress(u"HTTPS://a"));
    EXPECT_TRUE(isStreamAddress(u"mms://a"));
    EXPECT_TRUE(isStreamAddress(u"MmS://a"));
    EXPECT_FALSE(isStreamAddress(u"/http/a.mp3"));
    EXPECT_FALSE(isStreamAddress(u"ftp://a"));
    EXPECT_EQ(streamSong("mms://r"), (clsItem{"mms://r", "mms://r", "", "", "", "", 0, 1, 1, 0, 0, 0, 0}));
}

TEST(PlaylistImport, M3uEntries)
{
    ListFolder lists;
    const QString f = lists.folder();
    struct Case { QByteArray text; QStringList files; };
    const Case cases[] = {
        // A single entry without a line break imports nothing; with CR LF it is imported.
        {"a.mp3", {}},
        {"a.mp3\r\n", {f + "a.mp3"}},
        {"a.mp3\n", {f + "a.mp3"}},
        // Relative entries join the list's folder, written with backslashes or slashes.
        {"sub\\b.mp3\r\nsub/b.mp3\r\n", {f + "sub/b.mp3", f + "sub/b.mp3"}},
        // Absolute entries stand as they are; blanks around an entry go.
        {("  " + f + "Song.OGG \t\r\n").toUtf8(), {f + "Song.OGG"}},
        // Streams, mms in lower case too, without the blanks around them.
        {"  http://radio.example:8000/live  \r\nmms://media.example/x\r\n",
         {"http://radio.example:8000/live", "mms://media.example/x"}},
        // Information lines, missing files, unsupported extensions and other systems'
        // absolute forms name no file here.
        {"#EXTM3U\r\n#EXTINF:123,Artist - Title\r\na.mp3\r\nmissing.mp3\r\nc.txt\r\n"
         "C:\\a.mp3\r\n\\\\server\\share\\a.mp3\r\n\r\n",
         {f + "a.mp3"}},
        // Entries listed twice are added twice.
        {"a.mp3\r\na.mp3\r\n", {f + "a.mp3", f + "a.mp3"}},
        // UTF-8 with a byte-order mark: the first entry is read too.
        {"\xEF\xBB\xBF\xE4\xB8\x83\xE9\x87\x8C\xE9\xA6\x99.mp3\r\n", {f + "七里香.mp3"}},
        // Big5 without a mark.
        {QByteArray::fromHex("a443a8bdadbb2e6d70330d0a"), {f + "七里香.mp3"}},
        // A name with a character above U+FFFF, UTF-8 with and without a mark.
        {"\xEF\xBB\xBF#EXTM3U\r\n\xF0\x9F\x8E\xB5 x.mp3\r\n", {f + kEmojiName}},
        {"\xF0\x9F\x8E\xB5 x.mp3\r\n", {f + kEmojiName}},
        // "Unicode" lists with a byte-order mark, both byte orders.
        {toUtf16LeWithBom(kUnicodeList), {f + kEmojiName, f + "七里香.mp3", f + "sub/b.mp3"}},
        {utf16BeWithMark(kUnicodeList), {f + kEmojiName, f + "七里香.mp3", f + "sub/b.mp3"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lists.m3uFiles(c.text), c.files) << c.text.toStdString();

    const std::vector<clsItem> songs = m3uSongs("a.mp3\r\nhttp://x\r\n", f, lists.options());
    ASSERT_EQ(songs.size(), 2u);
    EXPECT_EQ(songs[0], localSong(f + "a.mp3"));
    EXPECT_EQ(songs[0].Tag, 0);
    EXPECT_EQ(songs[1], streamSong("http://x"));
}

TEST(PlaylistImport, PlsEntries)
{
    ListFolder lists;
    const QString f = lists.folder();
    struct Case { QByteArray text; QStringList files; };
    const Case cases[] = {
        {("[playlist]\r\nFile1=" + f + "a.mp3\r\nTitle1=A song\r\nLength1=200\r\n").toUtf8(), {f + "a.mp3"}},
        // No extension test: any existing file is taken.
        {("File1=" + f + "c.txt\nFile2=" + f + "missing.mp3\n").toUtf8(), {f + "c.txt"}},
        // Relative values come from the working folder.
        {"File1=sub\\b.mp3\r\nFile2=a.mp3\r\n", {f + "sub/b.mp3", f + "a.mp3"}},
        {"File1=http://radio.example/live\r\nFile2=mms://m\r\nVersion=2\r\n",
         {"http://radio.example/live", "mms://m"}},
        {"File1=a.mp3", {}},  // no line break: nothing
        {"NumberOfEntries=2\r\nFile1=\r\nnoequals\r\n", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lists.plsFiles(c.text), c.files) << c.text.toStdString();

    // NumberOfEntries=2 names a file once one called 2 exists in the working folder.
    writeBytes(lists.file("2"), QByteArray());
    EXPECT_EQ(lists.plsFiles("NumberOfEntries=2\r\n"), QStringList{f + "2"});
}

TEST(PlaylistImport, ImportIntoAPlaylistChosenByExtension)
{
    ListFolder lists;
    const QString f = lists.folder();
    writeBytes(lists.file("list.m3u"), "a.mp3\r\nhttp://x\r\n");
    writeBytes(lists.file("list.pls"), "File1=sub/b.mp3\r\n");

    PlaylistModel playlist;
    EXPECT_EQ(ImportM3u(lists.file("list.m3u"), playlist, lists.options()), 2);
    EXPECT_EQ(ImportPls(lists.file("list.pls"), playlist, lists.options()), 1);
    EXPECT_EQ(ImportM3u(lists.file("missing.m3u"), playlist, lists.options()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(lists.file("pipe.m3u")).constData(), 0600), 0);
    EXPECT_EQ(ImportM3u(lists.file("pipe.m3u"), playlist, lists.options()), 0);  // returns instead of waiting
    EXPECT_EQ(ListFolder::files({playlist.Songs().Item(0), playlist.Songs().Item(1), playlist.Songs().Item(2)}),
              QStringList({f + "a.mp3", "http://x", f + "sub/b.mp3"}));

    // A relative list path still joins its entries to the list's real folder.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(f);
    const auto relative = playlistFileSongs("list.m3u", lists.options());
    QDir::setCurrent(previous);
    ASSERT_TRUE(relative);
    EXPECT_EQ(ListFolder::files(*relative), QStringList({f + "a.mp3", "http://x"}));

    EXPECT_FALSE(playlistFileSongs(lists.file("a.mp3"), lists.options()));
    ASSERT_TRUE(playlistFileSongs(lists.file("list.pls"), lists.options()));
}

// Lists claiming 2 GB (sparse files) are refused by their size: nothing of that size is
// allocated or read, and the playlist is unchanged.
TEST(PlaylistImport, TwoGigabyteListsAreRefusedUnread)
{
    ListFolder lists;
    PlaylistModel playlist;
    for (const char* name : {"huge.m3u", "huge.pls", "huge.cue"}) {
        const QString path = lists.file(name);
        ASSERT_TRUE(sonelle::testing::makeSparseFile(path, qint64(2) << 30, "a.mp3\r\nFile1=a.mp3\r\n"));
        const qint64 before = sonelle::testing::peakResidentBytes();
        EXPECT_TRUE(listFileBytes(path).isEmpty()) << name;
        const auto songs = playlistFileSongs(path, lists.options());
        ASSERT_TRUE(songs) << name;
        EXPECT_TRUE(songs->empty()) << name;
        EXPECT_EQ(ImportM3u(path, playlist, lists.options()), 0) << name;
        EXPECT_LT(sonelle::testing::peakResidentBytes() - before, qint64(256) << 20) << name;
    }
    EXPECT_EQ(playlist.ListCount(), 0);
}

TEST(M3u8Export, BytesAndReimport)
{
    ListFolder lists;
    const QString f = lists.folder();
    PlaylistModel playlist;
    playlist.AddFile(localSong(f + "七里香.mp3"));
    playlist.AddFile(clsItem{f + "a.mp3", "", "", "", "", "", 0, 1, 0, 1, 10, 20, 0});  // CUE segment
    playlist.AddFile(streamSong("http://radio.example/live"));
    playlist.AddFile(localSong(f + "sub/b.mp3"));

    const QByteArray expected = "\xEF\xBB\xBF" + (f + "七里香.mp3\r\nhttp://radio.example/live\r\n" + f + "sub/b.mp3\r\n").toUtf8();
    EXPECT_EQ(m3u8Bytes(playlist.Songs()), expected);

    const QString out = lists.file("匯出.m3u8");
    ASSERT_TRUE(SaveM3u8List(playlist, out));
    EXPECT_EQ(readBytes(out), expected);

    PlaylistModel back;
    EXPECT_EQ(ImportM3u(out, back, lists.options()), 3);
    EXPECT_EQ(back.Songs().Item(0), localSong(f + "七里香.mp3"));
    EXPECT_EQ(back.Songs().Item(1), streamSong("http://radio.example/live"));
    EXPECT_EQ(back.Songs().Item(2), localSong(f + "sub/b.mp3"));

    // A text outside the BMP becomes one 4-byte sequence.
    EXPECT_EQ(ToUtf8(QString::fromUtf16(u"\U0001F3B5")), QByteArray("\xF0\x9F\x8E\xB5"));
    EXPECT_EQ(ToUtf8(QString()), QByteArray());
}

// A name with a line break cannot be one line of the list: it is left out and named,
// and the entries around it come back whole.
TEST(M3u8Export, NamesWithLineBreaksAreLeftOutAndReported)
{
    ListFolder lists;
    const QString f = lists.folder();
    PlaylistModel playlist;
    playlist.AddFile(localSong(f + "a.mp3"));
    for (const char* name : {"x\nsub/b.mp3", "x\r\nsub/b.mp3", "x\rsub/b.mp3", "x.mp3\n"})
        playlist.AddFile(localSong(f + name));
    playlist.AddFile(localSong(f + "sub/b.mp3"));

    const QString out = lists.file("out.m3u8");
    QStringList left;
    ASSERT_TRUE(SaveM3u8List(playlist, out, &left));
    EXPECT_EQ(left, (QStringList{f + "x\nsub/b.mp3", f + "x\r\nsub/b.mp3", f + "x\rsub/b.mp3", f + "x.mp3\n"}));
    EXPECT_EQ(readBytes(out), "\xEF\xBB\xBF" + (f + "a.mp3\r\n" + f + "sub/b.mp3\r\n").toUtf8());
    PlaylistModel back;
    EXPECT_EQ(ImportM3u(out, back, lists.options()), 2);

    // Only such names: nothing to write.
    PlaylistModel broken;
    broken.AddFile(localSong(f + "x\nsub/b.mp3"));
    EXPECT_TRUE(m3u8Bytes(broken.Songs()).isEmpty());
}

TEST(M3u8Export, NothingToWriteLeavesTheFileAlone)
{
    TempHome home;
    const QString out = home.file("keep.m3u8");
    writeBytes(out, "previous");
    PlaylistModel playlist;
    EXPECT_FALSE(SaveM3u8List(playlist, out));
    playlist.AddFile(clsItem{"/disc.flac", "", "", "", "", "", 0, 1, 0, 1, 0, 100, 0});
    EXPECT_TRUE(m3u8Bytes(playlist.Songs()).isEmpty());
    EXPECT_FALSE(SaveM3u8List(playlist, out));
    EXPECT_EQ(readBytes(out), "previous");
    playlist.AddFile(localSong("/a.mp3"));
    EXPECT_FALSE(SaveM3u8List(playlist, home.file("missing/out.m3u8")));
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), QStringList{"keep.m3u8"});
}
