/*
 * Checks how engine start turns a plug-in folder into file patterns, an extension list and an
 * open-dialog filter, and which network options it leaves on the library. The first two tests give
 * hand-made formats straight to the text builder. The fixture tests run the whole start on a real
 * library object, two of them without a plug-in folder and one with shared objects copied from the
 * build tree. Plug-ins load in file name order, and that same order shows up in the texts. The
 * host has to be attached to the library before the start, which SetUp does.
 */
#include "engine/engine_start.h"

#include "audio/plugin_host.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLibraryInfo>

namespace sonelle::engine {
namespace {

using testing::TempHome;

// Each pattern text expected below begins with these eight, in this order. The extension text
// lists the same eight in upper case.
const QString kBuiltIn = QStringLiteral("*.mp1;*.mp2;*.mp3;*.ogg;*.wav;*.aif;*.aifc;*.aiff");
// Ends each description and each pattern list in the filter. A QString can hold it in the middle
// of its text.
const QChar kNul(u'\0');

TEST(EngineStart, TextsWithTheBuiltInDecoderOnly)
{
    // Without plug-ins the full pattern list still ends in ';', where plug-in patterns would
    // follow. The built-in decoder's own filter entry has no such ending.
    const SupportedFormats texts = buildSupportedFormats({});
    EXPECT_EQ(texts.SupportedPatterns, kBuiltIn + u';');
    // A dot stands before each extension and after the last, so a search for ".MP3." matches a
    // whole extension and not part of a longer one.
    EXPECT_EQ(texts.SupportedExtensions, QStringLiteral(".MP1.MP2.MP3.OGG.WAV.AIF.AIFC.AIFF."));
    EXPECT_EQ(texts.OpenFileFilter, u"所有已支援檔案 ("_qs + kBuiltIn + u";)"_qs + kNul + kBuiltIn + u';' + kNul
                                        + u"內建解碼核心 ("_qs + kBuiltIn + u')' + kNul + kBuiltIn + kNul);

    // The four NUL-ended parts pair up as description and patterns, which makes two entries.
    const auto entries = filterEntries(texts.OpenFileFilter);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].first, u"所有已支援檔案 ("_qs + kBuiltIn + u";)"_qs);
    EXPECT_EQ(entries[1].second, kBuiltIn);
}

TEST(EngineStart, TextsWithPluginFormatsInTheirOrder)
{
    // A format with several patterns, such as "*.mpc;*.mp+", stays one filter entry.
    const std::vector<audio::PluginFormat> formats = {
        {0x10700, "Monkey's Audio", "*.ape"},
        {0x10A00, "Musepack", "*.mpc;*.mp+"},
        {0x10A00, "Nothing", ""},  // matches no file: left out
    };
    const SupportedFormats texts = buildSupportedFormats(formats);
    const QString p = QStringLiteral("*.ape;*.mpc;*.mp+");
    EXPECT_EQ(texts.SupportedPatterns, kBuiltIn + u';' + p);
    EXPECT_EQ(texts.SupportedExtensions, QStringLiteral(".MP1.MP2.MP3.OGG.WAV.AIF.AIFC.AIFF.APE.MPC.MP+."));
    EXPECT_EQ(texts.OpenFileFilter,
              u"所有已支援檔案 ("_qs + kBuiltIn + u';' + p + u')' + kNul + kBuiltIn + u';' + p + kNul
                  + u"內建解碼核心 ("_qs + kBuiltIn + u')' + kNul + kBuiltIn + kNul
                  + u"Monkey's Audio (*.ape)"_qs + kNul + u"*.ape"_qs + kNul
                  + u"Musepack (*.mpc;*.mp+)"_qs + kNul + u"*.mpc;*.mp+"_qs + kNul);
    // The two fixed entries plus one for each of the two formats that have a pattern.
    EXPECT_EQ(filterEntries(texts.OpenFileFilter).size(), 4);
}

class EngineStartFolderTest : public ::testing::Test {
protected:
    // SONELLE_BUILD_DIR has to be a string literal from the build, because it is joined to the
    // literal next to it.
    QString shipped(const char* name) const { return QStringLiteral(SONELLE_BUILD_DIR "/Plugin/") + QLatin1String(name); }

    void SetUp() override { m_host.attach(m_library); }

    TempHome m_home;
    // Members are destroyed in reverse order, so this one must stay declared above m_library.
    audio::PluginHost m_host;  // outlives the library
    audio::Library m_library{{"null", true}};
};

TEST_F(EngineStartFolderTest, LoadsPluginsInNameOrderWithoutRegardToCaseAndSkipsTheRest)
{
    const QString folder = m_home.path() + QStringLiteral("Plugin/");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("sub.so")));  // a folder, not a file
    // The copies get new names: ffmpeg becomes b.so and openmpt becomes A.so. The order under test
    // is therefore that of the file names, not of the plug-ins' own names.
    ASSERT_TRUE(QFile::copy(shipped("ffmpeg.so"), folder + QStringLiteral("b.so")));
    ASSERT_TRUE(QFile::copy(shipped("openmpt.so"), folder + QStringLiteral("A.so")));
    ASSERT_TRUE(QFile::copy(shipped("openmpt.so"), folder + QStringLiteral("sub.so/c.so")));  // not searched
    QFile text(folder + QStringLiteral("x.so"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a shared object\n");
    text.close();
    // Another shared object: the Qt library this test already runs on.
    ASSERT_TRUE(QFile::link(QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QStringLiteral("/libQt6Core.so.6"),
                            folder + QStringLiteral("Qt.so")));
    // An empty file with another suffix, which must not be listed.
    QFile(folder + QStringLiteral("readme.txt")).open(QIODevice::WriteOnly);

    // A comparison by character code would put Qt.so before b.so, since capitals come first;
    // ignoring case puts it after. Qt.so and x.so are listed although neither is a plug-in,
    // because that only shows when they are loaded.
    EXPECT_EQ(pluginFiles(folder).join(u'|'),
              QStringList({folder + QStringLiteral("A.so"), folder + QStringLiteral("b.so"),
                           folder + QStringLiteral("Qt.so"), folder + QStringLiteral("x.so")})
                  .join(u'|'));

    const EngineStart start = StartEngine(m_library, folder);
    // Of the four files only two load. The handles keep the load order, and the name of b.so is
    // "ffmpeg" because it comes from the plug-in and not from the file.
    ASSERT_EQ(start.plugins.size(), 2u);
    EXPECT_EQ(m_host.pluginPath(start.plugins[0]), (folder + QStringLiteral("A.so")).toStdString());
    EXPECT_EQ(m_host.pluginName(start.plugins[1]), "ffmpeg");

    const QString& patterns = start.formats.SupportedPatterns;
    // The openmpt patterns come first because that plug-in was copied as A.so.
    EXPECT_TRUE(patterns.startsWith(kBuiltIn + QStringLiteral(";*.mod;*.xm;*.it;*.s3m;*.flac;"))) << qPrintable(patterns);
    for (const char* extension : {".FLAC.", ".WMA.", ".APE.", ".MPC.", ".WV.", ".TTA.", ".M4A.", ".MP4.", ".AAC.",
                                  ".OPUS.", ".AC3.", ".MOD.", ".XM.", ".IT.", ".S3M."})
        EXPECT_TRUE(start.formats.SupportedExtensions.contains(QLatin1String(extension))) << extension;
    EXPECT_TRUE(start.formats.SupportedExtensions.endsWith(QStringLiteral(".AC3.")));

    const auto entries = filterEntries(start.formats.OpenFileFilter);
    // Two fixed entries, four from A.so and eleven from b.so. The first module format is thus
    // entry 2 and FLAC, the first of b.so, is entry 6.
    ASSERT_EQ(entries.size(), 2 + 4 + 11);
    EXPECT_EQ(entries[2].second, QStringLiteral("*.mod"));
    EXPECT_EQ(entries[6].first, QStringLiteral("FLAC (*.flac;*.fla)"));

    // No options were passed to the start, so these are its defaults.
    EXPECT_EQ(start.network.bufferMs, 4000);
    EXPECT_EQ(start.network.timeoutMs, 8000);
    EXPECT_EQ(start.network.prebufferPercent, 0);
    EXPECT_TRUE(start.network.followPlaylists);
}

TEST_F(EngineStartFolderTest, AMissingFolderGivesTheBuiltInDecoderOnly)
{
    // A missing folder is not an error: the start returns no plug-ins and the same texts as for an
    // empty format list.
    const EngineStart start = StartEngine(m_library, m_home.path() + QStringLiteral("no such folder/"));
    EXPECT_TRUE(start.plugins.empty());
    EXPECT_EQ(start.formats.SupportedExtensions, QStringLiteral(".MP1.MP2.MP3.OGG.WAV.AIF.AIFC.AIFF."));
    EXPECT_EQ(filterEntries(start.formats.OpenFileFilter).size(), 2);
}

TEST_F(EngineStartFolderTest, TheNetworkOptionsAreAppliedToTheLibrary)
{
    const QString noPlugins = m_home.path() + QStringLiteral("no such folder/");
    // Each field differs from the default that the start applies, so each check below proves that
    // the field was overwritten.
    m_library.setNetworkConfig({.followPlaylists = false, .prebufferPercent = 50, .bufferMs = 1, .timeoutMs = 1});
    const EngineStart start = StartEngine(m_library, noPlugins);
    const audio::NetworkConfig& applied = m_library.networkConfig();
    EXPECT_TRUE(applied.followPlaylists);
    EXPECT_EQ(applied.prebufferPercent, 0);
    EXPECT_EQ(applied.bufferMs, 4000);
    EXPECT_EQ(applied.timeoutMs, 8000);
    EXPECT_EQ(start.network.timeoutMs, applied.timeoutMs);

    // A configuration passed as the third argument takes the place of the defaults. Here only the
    // timeout differs.
    audio::NetworkConfig shorter;
    shorter.timeoutMs = 2000;
    StartEngine(m_library, noPlugins, shorter);
    EXPECT_EQ(m_library.networkConfig().timeoutMs, 2000);
}

}  // namespace
}  // namespace sonelle::engine
