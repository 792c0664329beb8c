/*
 * Checks how settings are read from and written to ini text, both through an IniFile held in
 * memory and through calls that take a file path and do one read or write. The path-based cases
 * put a file in a temporary home and change it. Several then compare the whole decoded text or the
 * raw bytes, so a stray change elsewhere in the file also fails. Files are read leniently in
 * several encodings, but come back out as UTF-16 with a byte order mark.
 */
#include "core/embedded_defaults.h"
#include "core/ini_file.h"
#include "core/utf16_text.h"
#include "support/files.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace sonelle;
using sonelle::testing::readBytes;
using sonelle::testing::TempHome;
using sonelle::testing::writeBytes;

namespace {

// Decodes a written file for comparison. The input needs at least two bytes, because the mark is
// cut off even when the check for it has failed.
QString utf16Text(const QByteArray& bytes)
{
    EXPECT_TRUE(bytes.startsWith("\xFF\xFE"));
    return fromUtf16Le(QByteArrayView(bytes).sliced(2));
}

}  // namespace

TEST(IniNumber, LeadingNumberRoundedHalfToEven)
{
    // Reading stops at the first character that cannot continue the number, so "3.2.1" is read as
    // 3.2 and gives 3. Values outside the int range are held at its ends. The lowest int is
    // written as a subtraction because 2147483648 does not fit an int.
    const struct {
        const char* text;
        int number;
    } cases[] = {
        {"164.5", 164}, {"165.5", 166}, {"abc", 0},   {"", 0},         {"15", 15},
        {"-3", -3},     {"-2.5", -2},   {"+7", 7},    {"12abc", 12},   {" 42", 42},
        {"0.5", 0},     {"1.5", 2},     {".5", 0},    {"3.2.1", 3},    {"-", 0},
        {"99999999999", 2147483647},    {"-99999999999", -2147483647 - 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IniNumber(QString::fromLatin1(c.text)), c.number) << c.text;
}

TEST(IniFile, KeysMatchWithoutCaseAndReplaceInPlace)
{
    TempHome home;
    const QString file = home.file("Setting.ini");
    ASSERT_TRUE(WriteResourceFile(QLatin1String(kSettingsResource), file));
    const QString before = utf16Text(readBytes(file));

    ASSERT_TRUE(WriteIni("setting", "PlayListCount", 3, file));

    const QString after = utf16Text(readBytes(file));
    EXPECT_EQ(ReadIni("Setting", "PlaylistCount", file), "3");
    // The line keeps its place and its spelling; nothing else changes.
    QString expected = before;
    // The write above used the spelling "PlayListCount", so this match also proves that the file's
    // own spelling survives.
    expected.replace("PlaylistCount=1", "PlaylistCount=3");
    EXPECT_EQ(after, expected);
}

TEST(IniFile, NewKeysAndSectionsGoAtTheEnds)
{
    // The text ends without a line break, and so must the result. The new key z goes after the
    // last non-blank line of [A], which leaves the blank line before [B] where it was.
    const QByteArray original = toUtf16LeWithBom(
        "; kept\r\n[A]\r\nx=1\r\nno equals sign\r\n\r\n[B]\r\ny=2");
    IniFile ini = IniFile::fromBytes(original);
    ini.setValue("a", "z", "new");
    ini.setValue("C", "k", "v");
    ini.setValue("b", "Y", "20");
    EXPECT_EQ(utf16Text(ini.toBytes()),
              "; kept\r\n[A]\r\nx=1\r\nno equals sign\r\nz=new\r\n\r\n[B]\r\ny=20\r\n[C]\r\nk=v");
}

TEST(IniFile, RemovesAWholeSection)
{
    TempHome home;
    const QString file = home.file("EQPresets.ini");
    ASSERT_TRUE(WriteResourceFile(QLatin1String(kPresetsResource), file));
    ASSERT_TRUE(RemoveIniSection(QString::fromUtf8("古典"), file));
    const IniFile ini = IniFile::load(file);
    EXPECT_EQ(ini.sectionNames().size(), 12);
    EXPECT_FALSE(ini.sectionNames().contains(QString::fromUtf8("古典")));
    // A key of another section still reads back, so the removal took only the named one.
    EXPECT_EQ(ini.value(QString::fromUtf8("鄉村"), "EQPresets9"), "5");
    EXPECT_FALSE(RemoveIniSection("missing", file));
}

TEST(IniFile, LongValuesReadBackCut)
{
    TempHome home;
    const QString file = home.file("Setting.ini");
    const QString value(200, QChar(u'x'));
    ASSERT_TRUE(WriteIni("URLHistory", "0", value, file));
    // ReadIni() cuts what it returns to 127 characters, while the file and IniFile keep all 200.
    EXPECT_EQ(ReadIni("URLHistory", "0", file), value.left(127));
    EXPECT_EQ(IniFile::load(file).value("URLHistory", "0"), value);
}

TEST(IniFile, ValuesCannotAddLines)
{
    IniFile ini;
    // Written as it stands, this value would start a [Setting] section of its own and set XCancel
    // there.
    ini.setValue("URLHistory", "0", "http://a/\r\n[Setting]\r\nXCancel=1");
    EXPECT_EQ(ini.sectionNames(), QStringList{"URLHistory"});
    EXPECT_EQ(ini.value("Setting", "XCancel"), "");
}

TEST(IniFile, ReadsDamagedOrForeignFiles)
{
    TempHome home;
    const QString file = home.file("odd.ini");

    // UTF-8 without a mark, with a line that has no "=".
    ASSERT_TRUE(writeBytes(file, "[Setting]\nnoise\nLoopIndex = 3\nTitle=\xE8\x81\xB2\xE6\xA8\x82\n"));
    EXPECT_EQ(ReadIni("Setting", "LoopIndex", file), "3");
    EXPECT_EQ(ReadIni("Setting", "Title", file), QString::fromUtf8("聲樂"));
    // Only the text after "=" is replaced, so the blank before it stays: "LoopIndex = 3" becomes
    // "LoopIndex =4". The write also turns the file into UTF-16 with CRLF line ends.
    ASSERT_TRUE(WriteIni("Setting", "LoopIndex", 4, file));
    EXPECT_EQ(utf16Text(readBytes(file)),
              QString::fromUtf8("[Setting]\r\nnoise\r\nLoopIndex =4\r\nTitle=聲樂\r\n"));

    // UTF-16 with an odd trailing byte.
    ASSERT_TRUE(writeBytes(file, toUtf16LeWithBom("[S]\r\nk=v") + QByteArray("\x41", 1)));
    EXPECT_EQ(ReadIni("S", "k", file), "v");

    EXPECT_EQ(ReadIni("S", "k", home.file("missing.ini")), "");

    // A 2 GB file (sparse) is not read at all: no allocation of its size, no keys.
    ASSERT_TRUE(sonelle::testing::makeSparseFile(file, qint64(2) << 30, toUtf16LeWithBom("[S]\r\nk=v\r\n")));
    // The peak never falls, so only its growth across the read counts. The bound of 256 MB is far
    // below the 2 GB size of the file.
    const qint64 before = sonelle::testing::peakResidentBytes();
    EXPECT_EQ(ReadIni("S", "k", file), "");
    EXPECT_LT(sonelle::testing::peakResidentBytes() - before, qint64(256) << 20);
}

TEST(IniFile, WritesAreAllOrNothing)
{
    TempHome home;
    // A missing parent folder is not created; the write just fails.
    EXPECT_FALSE(WriteIni("S", "k", "v", home.file("no-such-folder/Setting.ini")));

    const QString file = home.file("Setting.ini");
    ASSERT_TRUE(WriteIni("S", "k", "v", file));
    const QByteArray before = readBytes(file);
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner));
    // Root can open a read-only file, and then the failure tested below would not happen. Opening
    // it this way empties the file, which does no harm as the test ends there.
    if (QFile(file).open(QIODevice::WriteOnly))
        GTEST_SKIP() << "running with rights that ignore file permissions";
    EXPECT_FALSE(WriteIni("S", "k", "changed", file));
    EXPECT_EQ(readBytes(file), before);
}
