/*
 * Checks the two embedded defaults, the settings and the equalizer presets, first as raw bytes or
 * text and then as parsed by IniFile, so both the exact layout and the values read from it are
 * pinned. The last test writes a resource into a TempHome folder and compares the result with what
 * defaultResource returns. It also covers two ways for the write to fail.
 */
#include "core/embedded_defaults.h"
#include "core/ini_file.h"
#include "core/utf16_text.h"
#include "support/files.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

using namespace sonelle;
using sonelle::testing::readBytes;
using sonelle::testing::TempHome;
using sonelle::testing::writeBytes;

TEST(EmbeddedDefaults, SettingsFileLayout)
{
    const QByteArray bytes = defaultResource(QLatin1String(kSettingsResource));
    // FF FE is the little-endian UTF-16 byte order mark. The next line skips these two bytes, so
    // the first line compares equal to "[Setting]".
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    const QString text = fromUtf16Le(QByteArrayView(bytes).sliced(2));
    const QStringList lines = text.split("\r\n");
    EXPECT_FALSE(text.contains(QRegularExpression("[^\r]\n")));
    EXPECT_FALSE(text.endsWith("\r\n"));
    EXPECT_EQ(lines.first(), "[Setting]");
    EXPECT_EQ(lines.at(1), "LeftFolderBar=164");
    EXPECT_EQ(lines.at(14), "LoopIndex=1");
    // Index 15 directly after LoopIndex at 14 means that the first section holds fourteen lines, 1
    // to 14.
    EXPECT_EQ(lines.at(15), "[Windows]");
    EXPECT_EQ(lines.at(lines.size() - 2), "[URLHistory]");
    EXPECT_TRUE(lines.last().startsWith("0=http://"));
    EXPECT_TRUE(lines.last().endsWith(".pls"));

    const IniFile ini = IniFile::fromBytes(bytes);
    EXPECT_EQ(ini.sectionNames(), (QStringList{"Setting", "Windows", "EQSetting", "HotKey", "URLHistory"}));
    EXPECT_EQ(ini.value("Setting", "FolderPath"), "/");
    EXPECT_EQ(ini.value("Setting", "PIDL"), "/");
    EXPECT_EQ(ini.value("EQSetting", "EQ15"), "0");
    EXPECT_EQ(ini.value("HotKey", "HotKey1"), "1112");
    EXPECT_EQ(ini.value("HotKey", "HotKey22"), "2078");
    EXPECT_FALSE(ini.contains("Setting", "SetMSN"));
    EXPECT_FALSE(ini.contains("Setting", "Picture"));
}

TEST(EmbeddedDefaults, PresetsFileIsTheThirteenPresets)
{
    const QByteArray bytes = defaultResource(QLatin1String(kPresetsResource));
    EXPECT_EQ(bytes.size(), 6248);
    // The length 4 is needed because the text contains zero bytes: without it QByteArray would
    // stop after "\r".
    EXPECT_FALSE(bytes.endsWith(QByteArray("\r\0\n\0", 4)));
    const IniFile ini = IniFile::fromBytes(bytes);
    const QStringList expected = QString::fromUtf8(
        "聲樂 布魯斯 古典 鄉村 舞曲 民俗 爵士 新世紀 老歌 歌劇 饒舌 雷鬼 搖滾").split(' ');
    EXPECT_EQ(ini.sectionNames(), expected);
    const int rock[16] = {-4, -2, -1, -2, -3, -1, 2, 1, 1, 2, 1, 0, -1, -2, -4, -5};
    for (int band = 0; band < 16; ++band)
        EXPECT_EQ(ini.value(expected.last(), QString("EQPresets%1").arg(band)).toInt(), rock[band]) << band;
}

TEST(EmbeddedDefaults, WriteResourceFileReplacesTheWholeFile)
{
    TempHome home;
    const QString file = home.file("EQPresets.ini");
    // Longer than the 6248 bytes of the resource, so a write that did not truncate would leave
    // 3752 old bytes at the end.
    ASSERT_TRUE(writeBytes(file, QByteArray(10000, 'x')));
    ASSERT_TRUE(WriteResourceFile(QLatin1String(kPresetsResource), file));
    EXPECT_EQ(readBytes(file), defaultResource(QLatin1String(kPresetsResource)));

    EXPECT_FALSE(WriteResourceFile("NOSUCH", home.file("other.ini")));
    EXPECT_FALSE(QFile::exists(home.file("other.ini")));
    EXPECT_FALSE(WriteResourceFile(QLatin1String(kPresetsResource), home.file("missing/EQPresets.ini")));
}
