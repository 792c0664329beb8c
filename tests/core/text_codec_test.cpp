#include "core/text_codec.h"

#include "core/settings_store.h"

#include "support/files.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

namespace sonelle {
namespace {

QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int v : values)
        out.append(char(v));
    return out;
}

struct Utf8Case {
    const char* name;
    QByteArray bytes;
    QString expected;
    friend void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }
};

class LenientUtf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(LenientUtf8, Decodes)
{
    const Utf8Case& c = GetParam();
    EXPECT_EQ(FromUtf8(c.bytes), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LenientUtf8,
    ::testing::Values(
        Utf8Case{"Ascii", "Hello, 1", "Hello, 1"},
        Utf8Case{"TwoAndThreeBytes", "caf\xC3\xA9 \xE6\xAD\x8C", QString::fromUtf8("café 歌")},
        // Characters above U+FFFF become surrogate pairs: an emoji in a file name survives.
        Utf8Case{"FourByteKept", "a\xF0\x9F\x8E\xB5" "b", QString::fromUtf8("a\xF0\x9F\x8E\xB5" "b")},
        Utf8Case{"LastPlane", "\xF4\x8F\xBF\xBF", QString::fromUcs4(U"\U0010FFFF", 1)},
        // Beyond U+10FFFF a 4-byte form names no character and is dropped.
        Utf8Case{"BeyondLastPlaneDropped", "x\xF4\x90\x80\x80y", "xy"},
        Utf8Case{"StrayContinuationKeepsCode", "x\x80\xBFy", QString("x") + QChar(0x80) + QChar(0xBF) + "y"},
        // Following bytes are not checked: their low six bits are taken as they come.
        Utf8Case{"FollowingBytesUnchecked", "\xC3" "A", QString(QChar((0x03 << 6) | 0x01))},
        Utf8Case{"CutSequenceEndsText", "ab\xE6\xAD", "ab"},
        Utf8Case{"CutAfterGoodText", "\xE6\xAD\x8C\xC3", QString::fromUtf8("歌")},
        Utf8Case{"FiveByteLeadDropped", bytesOf({0xF8, 0x88, 0x80, 0x80, 0x80, 'z'}), "z"},
        Utf8Case{"SixByteLeadDropped", bytesOf({0xFC, 0x84, 0x80, 0x80, 0x80, 0x80, 'z'}), "z"},
        // An overlong form still gives its value.
        Utf8Case{"OverlongSlash", "\xC0\xAF", "/"},
        Utf8Case{"LatinOneAlone", bytesOf({0x4B, 0xE9, 0x4B, 0x4B}), QString("K") + QChar(0x92CB)},
        Utf8Case{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextCodec, ValidUtf8Check)
{
    for (const char* good : {"", "plain", "caf\xC3\xA9", "\xF0\x9F\x8E\xB5", "\xEF\xBB\xBF" "x"})
        EXPECT_TRUE(isValidUtf8(good)) << good;
    for (const char* bad : {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xA4\xA4\xA4\xE5", "a\x80"})
        EXPECT_FALSE(isValidUtf8(bad)) << bad;
}

TEST(TextCodec, Big5TextReadsAsChinese)
{
    // 中文歌詞 in Big5 (CP950).
    const QByteArray big5 = bytesOf({0xA4, 0xA4, 0xA4, 0xE5, 0xBA, 0x71, 0xB5, 0xFC});
    EXPECT_EQ(fromCodePage(big5, "CP950"), QString::fromUtf8("中文歌詞"));
    EXPECT_EQ(fromAnsiText(big5, "CP950"), QString::fromUtf8("中文歌詞"));
    EXPECT_EQ(fromAnsiText(big5), QString::fromUtf8("中文歌詞"));
}

TEST(TextCodec, AnsiTextPrefersUtf8)
{
    EXPECT_EQ(fromAnsiText("caf\xC3\xA9", "CP950"), QString::fromUtf8("café"));
    EXPECT_EQ(fromAnsiText("\xEF\xBB\xBF\xE6\xAD\x8C", "CP950"), QString::fromUtf8("歌"));
    // Not UTF-8: Latin-1 text read in the code page the setting names.
    EXPECT_EQ(fromAnsiText("caf\xE9", "CP1252"), QString::fromUtf8("café"));
}

TEST(TextCodec, InvalidBytesBecomeReplacementCharacters)
{
    const QChar r(0xFFFD);
    // A byte Big5 does not know in the middle: one U+FFFD, the text around it survives.
    EXPECT_EQ(fromCodePage(bytesOf({0xA4, 0xA4, 0xFF, 0xA4, 0xE5, '!'}), "CP950"),
              QString::fromUtf8("中") + r + QString::fromUtf8("文!"));
    // A lead byte cut by the end of the text.
    EXPECT_EQ(fromCodePage(bytesOf({'a', 0xA4}), "CP950"), QString("a") + r);
    // An unknown code page falls back to CP950 instead of losing the text.
    EXPECT_EQ(fromCodePage(bytesOf({0xA4, 0xA4}), "NO-SUCH-CODEPAGE"), QString::fromUtf8("中"));
    EXPECT_EQ(fromCodePage("", "CP950"), QString());
}

TEST(TextCodec, LongTextConvertsWhole)
{
    QByteArray big5;
    for (int i = 0; i < 20000; ++i)
        big5.append("\xA4\xA4" "a\n");
    const QString text = fromCodePage(big5, "CP950");
    ASSERT_EQ(text.size(), 60000);
    EXPECT_EQ(text.left(3), QString::fromUtf8("中a\n"));
    EXPECT_EQ(text.right(3), QString::fromUtf8("中a\n"));
}

TEST(TextCodec, CodePageSetting)
{
    testing::TempHome home;
    const QString file = home.file("Setting.ini");
    EXPECT_EQ(codePageSetting(SettingsStore(file)), "CP950");  // no file
    ASSERT_TRUE(testing::writeBytes(file, "[Setting]\r\nCodePage= GBK \r\n"));
    SettingsStore store(file);
    EXPECT_EQ(codePageSetting(store), "GBK");
    store.setValue("Setting", "CodePage", QString());
    EXPECT_EQ(codePageSetting(store), "CP950");
    store.setValue("Setting", "CodePage", QStringLiteral("UTF-16BE"));
    EXPECT_EQ(codePageSetting(store), "UTF-16BE");  // a change holds from the next read on
}

}  // namespace
}  // namespace sonelle
