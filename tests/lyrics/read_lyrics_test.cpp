// Lyrics files into LyricLines: encodings, line ends, one entry per time tag, order.

#include "core/utf16_text.h"
#include "lyrics/lyrics_timing.h"
#include "lyrics/read_lyrics.h"
#include "lyrics/track_lyrics.h"
#include "playlist/cls_song_array.h"
#include "support/files.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <sys/stat.h>

using namespace sonelle;
using sonelle::testing::TempHome;
using sonelle::testing::utf16BeWithMark;
using sonelle::testing::writeBytes;

namespace {

// An entry of LyricLines: only the file-name field is used.
void addEntry(clsSongArray& lines, const QString& entry)
{
    lines.AddItem(entry, {}, {}, {}, {}, {}, 0, 0, 0, 0, 0, 0, 0);
}

QStringList entriesOf(const clsSongArray& lines)
{
    QStringList entries;
    for (int i = 0; i < lines.ListCount(); ++i)
        entries.append(lines.File(i));
    return entries;
}

QStringList readFile(const QByteArray& bytes, bool* opened = nullptr)
{
    TempHome home;
    const QString path = home.file("song.lrc");
    EXPECT_TRUE(writeBytes(path, bytes));
    clsSongArray lines;
    const bool ok = ReadLyrics(path, lines);
    if (opened)
        *opened = ok;
    EXPECT_TRUE(lines.Sorted());
    return entriesOf(lines);
}

// A file of exactly `size` bytes beginning with `head` (the rest a hole of zero bytes).
void writeSparse(const QString& path, const QByteArray& head, qint64 size)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(head), head.size());
    ASSERT_TRUE(file.resize(size));
}

qsizetype totalChars(const QStringList& entries)
{
    qsizetype total = 0;
    for (const QString& entry : entries)
        total += entry.size();
    return total;
}

}  // namespace

// Every tag of a line repeats its text, so a line dense with "]" would grow with the
// square of its length (150 KB to gigabytes). Bounded per line and per file.
TEST(LyricEntries, BracketDenseLinesStayBounded)
{
    const QString longText(75000, u'x');
    const QString dense = QString(75000, u']') + longText;  // 150,000 characters
    EXPECT_TRUE(LyricEntries(dense).isEmpty());

    // At the length limit: only the leading tags give entries, each with the text.
    const QString atLimit = QString(kMaxLyricLineChars - 4, u']') + QStringLiteral("text");
    const QStringList entries = LyricEntries(atLimit);
    ASSERT_EQ(entries.size(), kMaxLyricTagsPerLine);
    EXPECT_EQ(entries.first(), QStringLiteral("] text"));

    // A file of such lines: the whole table stays within kMaxLyricEntries entries of at
    // most one line each, and is built in well under the time the square would take.
    QByteArray file = "[00:01.00]First\r\n";
    for (int i = 0; i < 2000; ++i)
        file += QByteArray(kMaxLyricLineChars - 4, ']') + "text\r\n";
    file += dense.toUtf8() + "\r\n";
    QElapsedTimer timer;
    timer.start();
    const QStringList table = readFile(file);
    EXPECT_LT(timer.elapsed(), 20000);
    EXPECT_EQ(table.size(), kMaxLyricEntries);
    EXPECT_LE(totalChars(table), kMaxLyricEntries * kMaxLyricLineChars);
    EXPECT_TRUE(table.contains(QStringLiteral("[00:01.00] First")));
}

TEST(LyricEntries, OneEntryPerTagWithTheTextAfterTheLastBracket)
{
    const struct {
        const char* line;
        QStringList entries;
    } cases[] = {
        {"[00:12.00][01:30.50]Refrain", {"[00:12.00] Refrain", "[01:30.50] Refrain"}},
        {"[00:05.00]A]B", {"[00:05.00] B", "A] B"}},
        {"  \t[00:01.00]Trimmed  \r", {"[00:01.00] Trimmed"}},
        {"[00:20.00]", {"[00:20.00] "}},
        {"[ti:Song]", {"[ti:Song] "}},
        {"no tag at all", {}},
        {"   ", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LyricEntries(QString::fromUtf8(c.line)), c.entries) << c.line;
}

TEST(ReadLyrics, EncodingsAndLineEnds)
{
    const QStringList expected{"[00:01.00] First", "[00:02.00] 第二行", "[ti:Test] "};
    const QByteArray crlf = "[ti:Test]\r\n[00:02.00]第二行\r\n[00:01.00]First\r\n";
    QByteArray lf = crlf;
    lf.replace("\r\n", "\n");
    const QString text = QString::fromUtf8(crlf);
    QString lfText = text;
    lfText.replace("\r\n", "\n");
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8 with mark, CR LF", "\xEF\xBB\xBF" + crlf},
        {"UTF-8 with mark, LF", "\xEF\xBB\xBF" + lf},
        {"UTF-8 without mark, CR LF", crlf},
        {"UTF-8 without mark, LF", lf},
        {"UTF-16LE, CR LF", toUtf16LeWithBom(text)},
        {"UTF-16LE, LF", toUtf16LeWithBom(lfText)},
        {"UTF-16BE, CR LF", utf16BeWithMark(text)},
        {"UTF-16BE, LF", utf16BeWithMark(lfText)},
        {"no line end after the last line", QByteArray(crlf).chopped(2)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readFile(c.bytes), expected) << c.name;
}

TEST(ReadLyrics, MarkIsNoPartOfTheFirstLine)
{
    // The mark must not stick to the "[" or the first line would be no timed entry.
    const QStringList entries = readFile("\xEF\xBB\xBF[00:01.00]First\r\n[00:03.00]Third\r\n");
    ASSERT_EQ(entries, (QStringList{"[00:01.00] First", "[00:03.00] Third"}));
    clsSongArray lines;
    for (const QString& e : entries)
        addEntry(lines, e);
    EXPECT_EQ(LyricsAt(lines, 1.0, 0).current, " First");
}

TEST(ReadLyrics, Big5DecodedBeforeSplitting)
{
    // 也 is A4 5D in Big5: its second byte is "]" and must not cut the line.
    const QByteArray big5 = "[00:03.00]\xA4\x5D\xBA\x71\xB5\xFC\r\n[00:01.00]\xBA\x71\n";
    EXPECT_EQ(readFile(big5), (QStringList{"[00:01.00] 歌", "[00:03.00] 也歌詞"}));
}

TEST(ReadLyrics, OrderIsThatOfSortedInsertion)
{
    // Code-unit order: a surrogate pair (D83D ...) sorts before U+FF01, although its code
    // point is larger; minute 100 sorts before minute 10.
    const QString lines[] = {"[10:00.00]ten", "[ar:Someone]", "[100:00.00]late", "[00:02.00]two",
                             "[00:02.00]two", "\uFF01]wide", "\U0001F600]emoji", "[00:02.00]Two"};
    QByteArray file;
    clsSongArray inserted;
    inserted.setSorted(true);
    for (const QString& line : lines) {
        file += line.toUtf8() + "\n";
        for (const QString& entry : LyricEntries(line))
            addEntry(inserted, entry);
    }
    const QStringList read = readFile(file);
    EXPECT_EQ(read, entriesOf(inserted));
    EXPECT_EQ(read.first(), "[00:02.00] Two");
    EXPECT_EQ(read.indexOf("[100:00.00] late") + 1, read.indexOf("[10:00.00] ten"));
    EXPECT_LT(read.indexOf("\U0001F600] emoji"), read.indexOf("\uFF01] wide"));
}

TEST(ReadLyrics, UnreadableEmptyAndOversizedFilesGiveAnEmptyTable)
{
    TempHome home;
    clsSongArray lines;
    addEntry(lines, "[00:01.00] old");
    EXPECT_FALSE(ReadLyrics(home.file("missing.lrc"), lines));
    EXPECT_EQ(lines.ListCount(), 0);
    // A named pipe is refused instead of waiting for a writer.
    ASSERT_EQ(::mkfifo(QFile::encodeName(home.file("pipe.lrc")).constData(), 0600), 0);
    EXPECT_FALSE(ReadLyrics(home.file("pipe.lrc"), lines));
    EXPECT_EQ(LyricsFileFor(home.file("pipe.mp3")), QString());

    bool opened = false;
    EXPECT_TRUE(readFile({}, &opened).isEmpty());
    EXPECT_TRUE(opened);

    const qint64 kLimit = 64 * 1024 * 1024;
    const struct {
        const char* name;
        QByteArray head;
    } heads[] = {{"UTF-8", "\xEF\xBB\xBF[00:01.00]x\n"}, {"UTF-16LE", toUtf16LeWithBom("[00:01.00]x\r\n")}};
    for (const auto& h : heads) {
        const QString path = home.file("big.lrc");
        writeSparse(path, h.head, kLimit);
        addEntry(lines, "[00:01.00] old");
        EXPECT_TRUE(ReadLyrics(path, lines)) << h.name;
        EXPECT_EQ(lines.ListCount(), 0) << h.name;
    }
}

TEST(LoadTrackLyrics, FollowsTheOptionAndTheFileBesideTheSong)
{
    TempHome home;
    const QString song = home.file("Live [2009] *.mp3");
    ASSERT_TRUE(writeBytes(home.file("Live [2009] *.lrc"), "[00:01.00]One\n"));
    ASSERT_TRUE(writeBytes(home.file("other.mp3"), "x"));

    clsSongArray lines;
    double offsetMs = -1500;
    EXPECT_TRUE(LoadTrackLyrics(song, 1, lines, offsetMs));
    EXPECT_EQ(entriesOf(lines), QStringList{"[00:01.00] One"});
    EXPECT_EQ(offsetMs, 0);

    // A song without lyrics hides the lines but keeps the table and the offset.
    offsetMs = 500;
    EXPECT_FALSE(LoadTrackLyrics(home.file("other.mp3"), 1, lines, offsetMs));
    EXPECT_EQ(lines.ListCount(), 1);
    EXPECT_EQ(offsetMs, 500);

    // Option off: nothing is read and the table is emptied.
    EXPECT_FALSE(LoadTrackLyrics(song, 0, lines, offsetMs));
    EXPECT_EQ(lines.ListCount(), 0);
    EXPECT_FALSE(LoadTrackLyrics(song, 2, lines, offsetMs));
}

TEST(LoadTrackLyrics, LyricsFileNameIgnoresCaseOnlyWhenTheExactNameIsMissing)
{
    TempHome home;
    ASSERT_TRUE(writeBytes(home.file("Song.LRC"), "[00:01.00]upper\n"));
    ASSERT_TRUE(writeBytes(home.file("exact.lrc"), "x"));
    ASSERT_TRUE(writeBytes(home.file("EXACT.lrc"), "x"));
    ASSERT_TRUE(QDir().mkpath(home.file("folder.lrc")));

    EXPECT_EQ(LyricsFileFor(home.file("song.flac")), home.file("Song.LRC"));
    EXPECT_EQ(LyricsFileFor(home.file("exact.ogg")), home.file("exact.lrc"));
    EXPECT_EQ(LyricsFileFor(home.file("EXACT")), home.file("EXACT.lrc"));
    EXPECT_EQ(LyricsFileFor(home.file("folder.mp3")), QString());
    EXPECT_EQ(LyricsFileFor(home.file("none.mp3")), QString());
}
