#include "core/text_file.h"

#include "core/utf16_text.h"
#include "support/files.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>

namespace sonelle {
namespace {

using testing::TempHome;

QStringList allLines(TextFileReader& reader)
{
    QStringList lines;
    QString line;
    while (reader.NextTextLine(line))
        lines.append(line);
    return lines;
}

struct LoadCase {
    const char* name;
    QByteArray bytes;
    bool loads;
    QStringList lines;
    friend void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }
};

class LoadText : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadText, ReadsLines)
{
    const LoadCase& c = GetParam();
    TempHome home;
    ASSERT_TRUE(testing::writeBytes(home.file("t.lrc"), c.bytes));
    TextFileReader reader;
    EXPECT_EQ(reader.LoadTextFile(home.file("t.lrc"), "CP950"), c.loads);
    EXPECT_EQ(allLines(reader), c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadText,
    ::testing::Values(
        LoadCase{"Empty", "", false, {}},
        // The appended CR LF gives back the last line.
        LoadCase{"Utf16WithMark", toUtf16LeWithBom(QString::fromUtf8("[00:01]歌\r\n[00:02]詞")), true,
                 {QString::fromUtf8("[00:01]歌"), QString::fromUtf8("[00:02]詞")}},
        LoadCase{"Utf16OddSizeRefused", toUtf16LeWithBom("ab") + "x", false, {}},
        LoadCase{"MarkOnly", "\xFF\xFE", true, {""}},
        LoadCase{"Utf16BigEndianWithMark", QByteArray("\xFE\xFF\0a\0\r\0\n\x6B\x4C", 10), true, {"a", QString::fromUtf8("歌")}},
        LoadCase{"Utf16BigEndianOddSizeRefused", QByteArray("\xFE\xFF\0a\0", 5), false, {}},
        LoadCase{"Big5", "\xA4\xA4\xA4\xE5\r\n\xBA\x71\xB5\xFC", true, {QString::fromUtf8("中文"), QString::fromUtf8("歌詞")}},
        LoadCase{"Utf8", "caf\xC3\xA9\r\n", true, {QString::fromUtf8("café"), ""}},
        // Only CR LF ends a line.
        LoadCase{"LoneBreaksStay", "a\nb\rc\r\nd", true, {"a\nb\rc", "d"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoadText, SizeLimitAndMissingFile)
{
    TempHome home;
    TextFileReader reader;
    EXPECT_FALSE(reader.LoadTextFile(home.file("missing.lrc")));
    EXPECT_FALSE(reader.LoadTextFile(home.path()));

    // Sparse files: 64 MiB is one byte too many, one byte less is read.
    const auto sized = [&](const QString& name, qint64 size) {
        QFile file(home.file(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(size));
        return home.file(name);
    };
    EXPECT_FALSE(reader.LoadTextFile(sized("big.lrc", TextFileReader::kMaxBytes + 1)));
    QString line;
    EXPECT_FALSE(reader.NextTextLine(line));
    EXPECT_TRUE(reader.LoadTextFile(sized("max.lrc", TextFileReader::kMaxBytes)));
    ASSERT_TRUE(reader.NextTextLine(line));
    EXPECT_EQ(line.size(), TextFileReader::kMaxBytes);
}

// A list claiming 2 GB (a sparse file) is refused by its size before anything of that
// size is allocated or read.
TEST(TextLines, TwoGigabyteListIsRefusedUnread)
{
    TempHome home;
    const QString path = home.file("huge.m3u");
    ASSERT_TRUE(testing::makeSparseFile(path, qint64(2) << 30, "#EXTM3U\r\na.mp3\r\n"));
    const qint64 before = testing::peakResidentBytes();
    EXPECT_TRUE(ReadTextLines(path).isEmpty());
    EXPECT_LT(testing::peakResidentBytes() - before, qint64(256) << 20);
}

TEST(LoadText, LoadingAnotherFileStartsOver)
{
    TempHome home;
    ASSERT_TRUE(testing::writeBytes(home.file("a"), "1\r\n2"));
    ASSERT_TRUE(testing::writeBytes(home.file("b"), "x"));
    TextFileReader reader;
    ASSERT_TRUE(reader.LoadTextFile(home.file("a")));
    QString line;
    ASSERT_TRUE(reader.NextTextLine(line));
    ASSERT_TRUE(reader.LoadTextFile(home.file("b")));
    EXPECT_EQ(allLines(reader), QStringList{"x"});
}

struct LinesCase {
    const char* name;
    QByteArray bytes;
    QStringList lines;
    friend void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }
};

class TextLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(TextLines, Splits)
{
    const LinesCase& c = GetParam();
    TempHome home;
    ASSERT_TRUE(testing::writeBytes(home.file("list.m3u"), c.bytes));
    EXPECT_EQ(ReadTextLines(home.file("list.m3u"), "CP950"), c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextLines,
    ::testing::Values(
        LinesCase{"NoBreakOneLine", "song.mp3", {"song.mp3"}},
        LinesCase{"EndingCrLfGivesEmptyLast", "a\r\nb\r\n", {"a", "b", ""}},
        LinesCase{"LfOnly", "a\nb\n", {"a", "b", ""}},
        // With CR LF present a lone LF stays inside its line.
        LinesCase{"CrLfWinsOverLf", "a\nb\r\nc", {"a\nb", "c"}},
        // Splitting at LF keeps a CR at a line's end.
        LinesCase{"LfKeepsLoneCr", "a\rb\nc", {"a\rb", "c"}},
        LinesCase{"Utf8WithMark", "\xEF\xBB\xBF#EXTM3U\r\n\xE6\xAD\x8C.mp3", {"#EXTM3U", QString::fromUtf8("歌.mp3")}},
        // A first byte 0xEF means UTF-8 even when the bytes are not: the lenient decoder runs.
        LinesCase{"EfButNotUtf8", "\xEF\x41\x42x\ny", {QString(QChar((0x0F << 12) | (0x01 << 6) | 0x02)) + "x", "y"}},
        LinesCase{"Utf8AboveBmpKept", "\xEF\xBB\xBF" "a\xF0\x9F\x8E\xB5" "b\nc", {QString::fromUtf8("a\xF0\x9F\x8E\xB5" "b"), "c"}},
        // "Unicode" text with a byte-order mark, either byte order, with a character above
        // U+FFFF (a surrogate pair) and CR LF line ends.
        LinesCase{"Utf16LeWithMark", QByteArray("\xFF\xFE" "a\0\r\0\n\0" "\x3C\xD8\xB5\xDF" ".\0m\0" "\r\0\n\0", 20),
                  {"a", QString::fromUtf8("\xF0\x9F\x8E\xB5.m"), ""}},
        LinesCase{"Utf16BeWithMark", QByteArray("\xFE\xFF" "\0a\0\r\0\n" "\xD8\x3C\xDF\xB5" "\0.\0m", 16),
                  {"a", QString::fromUtf8("\xF0\x9F\x8E\xB5.m")}},
        // Without CR LF in the text, UTF-16 lines end at LF (00 0A is not the byte pair 0D 0A).
        LinesCase{"Utf16LeLfOnly", QByteArray("\xFF\xFE" "a\0\n\0b\0", 8), {"a", "b"}},
        LinesCase{"Utf8WithoutMark", "\xE6\xAD\x8C\r\n", {QString::fromUtf8("歌"), ""}},
        LinesCase{"Big5Sheet", "TITLE \"\xA4\xA4\xA4\xE5\"\r\nFILE \"\xBA\x71.wav\" WAVE\r\n",
                  {QString::fromUtf8("TITLE \"中文\""), QString::fromUtf8("FILE \"歌.wav\" WAVE"), ""}},
        LinesCase{"EmptyFile", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextLines, UnreadableGivesNoLines)
{
    TempHome home;
    EXPECT_TRUE(ReadTextLines(home.file("missing.m3u")).isEmpty());
    EXPECT_TRUE(ReadTextLines(home.path()).isEmpty());
    // A named pipe is refused at once instead of waiting for a writer.
    ASSERT_EQ(::mkfifo(QFile::encodeName(home.file("pipe.m3u")).constData(), 0600), 0);
    EXPECT_TRUE(ReadTextLines(home.file("pipe.m3u")).isEmpty());
    TextFileReader reader;
    EXPECT_FALSE(reader.LoadTextFile(home.file("pipe.m3u")));
}

}  // namespace
}  // namespace sonelle
