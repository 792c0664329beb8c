// The plug-in host: what it loads, what it skips without a word, handle rules, and the
// decoder it makes over a plug-in stream. The plug-ins here are small C files compiled
// by the test; a "tone" plug-in decodes text files "RATE CHANNELS FRAMES" into a ramp.

#include "audio/plugin_host.h"

#include "support/child_process.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>

#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace sonelle::audio {
namespace {

using testing::ChildProcess;
using testing::TempHome;

const char* const kTonePlugin = R"(
#include "sonelle_plugin.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct SonelleStream { SonelleStreamInfo info; int64_t at; };

static const SonellePluginFormat formats[] = {{0x10A00, "Tone", "*.tone;*.tn"}};

static SonelleStream* tone_open(const char* path, SonelleStreamInfo* info)
{
    FILE* f = fopen(path, "r");
    if (!f) return NULL;
    int rate = 0, channels = 0; long long frames = 0;
    int n = fscanf(f, "tone %d %d %lld", &rate, &channels, &frames);
    fclose(f);
    if (n != 3) return NULL;
    SonelleStream* s = calloc(1, sizeof *s);
    s->info.sample_rate = rate; s->info.channels = channels;
    s->info.channel_type = 0x10A00; s->info.length_frames = frames;
    *info = s->info;
    return s;
}
/* Sample i of channel c is (at + i) / 1e6 + c / 10. */
static int64_t tone_read(SonelleStream* s, float* out, int64_t frames)
{
    int64_t left = s->info.length_frames - s->at, n = frames < left ? frames : left;
    for (int64_t i = 0; i < n; ++i)
        for (int c = 0; c < s->info.channels; ++c)
            out[i * s->info.channels + c] = (float)((s->at + i) / 1e6 + c / 10.0);
    s->at += n;
    return n;
}
static int tone_seek(SonelleStream* s, int64_t frame)
{
    if (frame > s->info.length_frames) return 0;
    s->at = frame; return 1;
}
static int64_t tone_length(SonelleStream* s) { return s->info.length_frames; }
static int64_t tone_tags(SonelleStream* s, int kind, char* buffer, int64_t size)
{
    static const char block[] = "TITLE=Tone\0ARTIST=Sonelle\0";
    (void)s;
    if (kind != SONELLE_TAG_OGG_COMMENTS) return -1;
    if (size > 0) memcpy(buffer, block, (size_t)(size < (int64_t)sizeof block ? size : (int64_t)sizeof block));
    return sizeof block;
}
static void tone_close(SonelleStream* s) { free(s); }

static const SonellePlugin plugin = {
    MAGIC, VERSION, "tone", 1, formats, OPEN, tone_read, tone_seek, tone_length, tone_tags, tone_close};

__attribute__((visibility("default"))) const SonellePlugin* sonelle_plugin_entry(void) { return ENTRY; }
)";

class PluginHostTest : public ::testing::Test {
protected:
    // Compiles the tone plug-in with the given definitions into `name`; false when no C
    // compiler is at hand.
    bool compile(const QString& name, const QStringList& defines, bool withEntry = true)
    {
        const QString source = m_home.file(name + QStringLiteral(".c"));
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        QByteArray text(kTonePlugin);
        if (!withEntry)
            text.replace("sonelle_plugin_entry", "some_other_function");
        file.write(text);
        file.close();
        QStringList args{QStringLiteral("-shared"), QStringLiteral("-fPIC"), QStringLiteral("-o"),
                         m_home.file(name), QStringLiteral("-I" SONELLE_SOURCE_DIR "/plugins")};
        for (const QString& define : defines)
            args << QStringLiteral("-D") + define;
        args << source;
        ChildProcess cc;
        // Whatever the umask: the host refuses plug-ins that group or others may write.
        return cc.start(QStringLiteral("cc"), args, ChildProcess::Channel::Forward, ChildProcess::Channel::Forward)
            && cc.waitForFinished(60000) && cc.exitCode() == 0
            && chmod(QFile::encodeName(m_home.file(name)).constData(), 0755) == 0;
    }

    static QStringList defines(const char* magic = "SONELLE_PLUGIN_MAGIC", const char* version = "SONELLE_PLUGIN_ABI_VERSION",
                               const char* open = "tone_open", const char* entry = "&plugin")
    {
        return {QStringLiteral("MAGIC=") + magic, QStringLiteral("VERSION=") + version, QStringLiteral("OPEN=") + open,
                QStringLiteral("ENTRY=") + entry};
    }

    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("cc")).isEmpty())
            GTEST_SKIP() << "no C compiler to build test plug-ins";
        ASSERT_TRUE(compile(QStringLiteral("tone.so"), defines()));
    }

    std::string path(const char* name) const { return m_home.file(QString::fromLatin1(name)).toStdString(); }

    std::string writeTone(const char* name, const char* content) const
    {
        QFile file(m_home.file(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path(name);
    }

    TempHome m_home;
    PluginHost m_host;
};

TEST_F(PluginHostTest, SkipsEverythingThatIsNotASonellePluginOfASupportedVersion)
{
    struct Bad {
        const char* name;
        QStringList defines;
        bool withEntry = true;
    };
    const Bad compiled[] = {
        {"other.so", defines(), false},                                // a shared object of another kind
        {"magic.so", defines("0x12345678u")},                          // wrong magic number
        {"future.so", defines("SONELLE_PLUGIN_MAGIC", "(SONELLE_PLUGIN_ABI_VERSION + 1)")},
        {"ancient.so", defines("SONELLE_PLUGIN_MAGIC", "0")},
        {"null.so", defines("SONELLE_PLUGIN_MAGIC", "SONELLE_PLUGIN_ABI_VERSION", "tone_open", "NULL")},
        {"noopen.so", defines("SONELLE_PLUGIN_MAGIC", "SONELLE_PLUGIN_ABI_VERSION", "NULL")},
    };
    for (const Bad& bad : compiled) {
        ASSERT_TRUE(compile(QString::fromLatin1(bad.name), bad.defines, bad.withEntry)) << bad.name;
        EXPECT_EQ(m_host.pluginLoad(path(bad.name)), 0u) << bad.name;
    }
    writeTone("x.so", "this is a text file, not a shared object\n");
    EXPECT_EQ(m_host.pluginLoad(path("x.so")), 0u);
    EXPECT_EQ(m_host.pluginLoad(path("missing.so")), 0u);
    EXPECT_TRUE(m_host.plugins().empty());

    EXPECT_NE(m_host.pluginLoad(path("tone.so")), 0u);
    EXPECT_EQ(m_host.plugins().size(), 1u);
}

// Plug-ins without an interrupt entry (ABI 1, or ABI 2 leaving it empty): while a stream
// is interrupted the host makes no call into them, and afterwards they go on from where
// they were.
TEST_F(PluginHostTest, PluginsWithoutAnInterruptEntryAreLeftAloneWhileInterrupted)
{
    ASSERT_TRUE(compile(QStringLiteral("tone1.so"), defines("SONELLE_PLUGIN_MAGIC", "1u")));
    const std::string file = writeTone("a.tone", "tone 8000 1 100");
    for (const char* plugin : {"tone1.so", "tone.so"}) {
        SCOPED_TRACE(plugin);
        PluginHost host;
        ASSERT_NE(host.pluginLoad(path(plugin)), 0u);
        auto decoder = host.openDecoder(file);
        ASSERT_NE(decoder, nullptr);
        float out[10];
        ASSERT_EQ(decoder->read(out, 10), 10);
        decoder->interrupt(true);
        EXPECT_EQ(decoder->read(out, 10), -1);
        EXPECT_FALSE(decoder->seek(0));
        decoder->interrupt(false);
        ASSERT_EQ(decoder->read(out, 10), 10);
        EXPECT_FLOAT_EQ(out[0], 10 / 1e6f) << "the interrupted calls changed nothing";
        EXPECT_TRUE(decoder->seek(50));
        ASSERT_EQ(decoder->read(out, 1), 1);
        EXPECT_FLOAT_EQ(out[0], 50 / 1e6f);
    }
}

// A plug-in runs with the player's rights: one that others could have replaced, or that
// belongs to another user, is not loaded; the same file is loaded once it is safe again.
TEST_F(PluginHostTest, RefusesPluginsOthersCouldHaveWritten)
{
    const std::string tone = path("tone.so");
    const std::string folder = m_home.path().toStdString();
    struct Case {
        const char* what;
        mode_t fileMode;
        mode_t folderMode;
    };
    const Case open[] = {
        {"group-writable file", 0775, 0700},
        {"world-writable file", 0757, 0700},
        {"group-writable folder", 0755, 0770},
        {"world-writable folder", 0755, 0707},
    };
    for (const Case& c : open) {
        ASSERT_EQ(chmod(tone.c_str(), c.fileMode), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
        EXPECT_EQ(m_host.pluginLoad(tone), 0u) << c.what;
    }
    ASSERT_EQ(chmod(tone.c_str(), 0755), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0700), 0);

    // A link in a safe folder to a plug-in in an open one is refused too.
    TempHome other;
    const std::string openFolder = other.path().toStdString();
    const std::string linked = openFolder + "tone.so";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(tone), QString::fromStdString(linked)));
    ASSERT_EQ(chmod(openFolder.c_str(), 0777), 0);
    ASSERT_EQ(symlink(linked.c_str(), path("link.so").c_str()), 0);
    EXPECT_EQ(m_host.pluginLoad(path("link.so")), 0u);

    if (geteuid() == 0) {
        ASSERT_EQ(chown(tone.c_str(), 65534, 65534), 0);
        EXPECT_EQ(m_host.pluginLoad(tone), 0u) << "owned by another user";
        ASSERT_EQ(chown(tone.c_str(), 0, 0), 0);
    }
    EXPECT_TRUE(m_host.plugins().empty());
    EXPECT_NE(m_host.pluginLoad(tone), 0u);
}

TEST_F(PluginHostTest, HandlesAreStableAndFailSoftlyOnceFreed)
{
    const std::uint32_t tone = m_host.pluginLoad(path("tone.so"));
    ASSERT_NE(tone, 0u);
    EXPECT_EQ(m_host.pluginLoad(path("tone.so")), tone);  // the same file keeps its handle

    const auto info = m_host.pluginGetInfo(tone);
    ASSERT_TRUE(info);
    EXPECT_EQ(m_host.pluginName(tone), "tone");
    EXPECT_EQ(m_host.pluginPath(tone), path("tone.so"));
    ASSERT_EQ(info->formats.size(), 1u);
    EXPECT_EQ(info->formats[0].channelType, ctype::kMusepack);
    EXPECT_EQ(info->formats[0].name, "Tone");
    EXPECT_EQ(info->formats[0].patterns, "*.tone;*.tn");

    EXPECT_FALSE(m_host.pluginGetInfo(0));
    EXPECT_FALSE(m_host.pluginGetInfo(tone + 1));
    EXPECT_TRUE(m_host.pluginFree(tone));
    EXPECT_FALSE(m_host.pluginGetInfo(tone));
    EXPECT_EQ(m_host.pluginName(tone), "");
    EXPECT_FALSE(m_host.pluginFree(tone));

    const std::uint32_t again = m_host.pluginLoad(path("tone.so"));
    EXPECT_NE(again, 0u);
    EXPECT_NE(again, tone);  // a freed handle is never handed out again
    EXPECT_TRUE(m_host.pluginFree(0));
    EXPECT_TRUE(m_host.plugins().empty());
    EXPECT_EQ(m_host.openDecoder(writeTone("a.tone", "tone 8000 2 100")), nullptr);
}

TEST_F(PluginHostTest, DecodesSeeksAndTagsThroughThePlugin)
{
    ASSERT_NE(m_host.pluginLoad(path("tone.so")), 0u);
    const std::string file = writeTone("song.TN", "tone 8000 2 1000");
    auto decoder = m_host.openDecoder(file);
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->format().sampleRate, 8000);
    EXPECT_EQ(decoder->format().channels, 2);
    EXPECT_EQ(decoder->channelType(), ctype::kMusepack);
    EXPECT_EQ(decoder->lengthFrames(), 1000);
    EXPECT_EQ(decoder->fileSize(), 16);

    // Tags keep their NULs; kinds the plug-in lacks are absent.
    EXPECT_EQ(decoder->tags(TagKind::OggComments), std::string("TITLE=Tone\0ARTIST=Sonelle\0", 27));
    EXPECT_FALSE(decoder->tags(TagKind::Id3v2));
    EXPECT_FALSE(decoder->tags(TagKind::WmaTags));

    // The plug-in stays mapped while a stream it opened lives.
    EXPECT_TRUE(m_host.pluginFree(0));

    float out[2 * 600];
    ASSERT_EQ(decoder->read(out, 600), 600);
    EXPECT_FLOAT_EQ(out[2 * 599 + 1], float(599 / 1e6 + 0.1));
    ASSERT_TRUE(decoder->seek(990));
    EXPECT_EQ(decoder->read(out, 600), 10);
    EXPECT_FLOAT_EQ(out[0], float(990 / 1e6));
    EXPECT_EQ(decoder->read(out, 600), 0);
    EXPECT_FALSE(decoder->seek(5000));
    ASSERT_TRUE(decoder->seek(0));
    EXPECT_EQ(decoder->read(out, 600), 600);
}

TEST_F(PluginHostTest, OpensOnlyWhatAPluginAccepts)
{
    ASSERT_NE(m_host.pluginLoad(path("tone.so")), 0u);
    EXPECT_EQ(m_host.openDecoder(path("missing.tone")), nullptr);
    EXPECT_EQ(m_host.openDecoder(writeTone("noise.tone", "not a tone")), nullptr);
    EXPECT_EQ(m_host.openDecoder(m_home.path().toStdString()), nullptr);  // a folder
    // A stream description that makes no sense is refused by the host.
    EXPECT_EQ(m_host.openDecoder(writeTone("zero.tone", "tone 0 2 100")), nullptr);
    EXPECT_EQ(m_host.openDecoder(writeTone("many.tone", "tone 8000 65 100")), nullptr);
    // The name does not decide: a plug-in is tried on any file, its own patterns first.
    EXPECT_NE(m_host.openDecoder(writeTone("tone.dat", "tone 8000 1 10")), nullptr);
    // The factory handed to the audio library does the same.
    EXPECT_NE(m_host.decoderFactory()(writeTone("f.tone", "tone 8000 1 10")), nullptr);
}

TEST_F(PluginHostTest, TheLibraryReachesThePluginsOnceAttached)
{
    Library library({"null", true});
    const std::string file = writeTone("lib.tone", "tone 8000 1 4000");
    EXPECT_EQ(library.pluginLoad(path("tone.so")), 0u);  // no host yet: fails softly
    EXPECT_EQ(library.streamCreateFile(file), 0u);

    m_host.attach(library);
    const std::uint32_t tone = library.pluginLoad(path("tone.so"));
    ASSERT_NE(tone, 0u);
    ASSERT_TRUE(library.pluginGetInfo(tone));
    EXPECT_EQ(library.pluginGetInfo(tone)->formats.at(0).patterns, "*.tone;*.tn");

    const Handle source = library.streamCreateFile(file);
    ASSERT_NE(source, 0u);
    EXPECT_EQ(library.channelGetInfo(source)->channelType, ctype::kMusepack);
    EXPECT_EQ(library.channelGetLength(source), 4000 * 2);  // 16-bit mono bytes
    EXPECT_EQ(library.channelGetTags(source, TagKind::OggComments)->substr(0, 11), std::string("TITLE=Tone\0", 11));
    EXPECT_TRUE(library.streamFree(source));
    EXPECT_TRUE(library.pluginFree(0));
    EXPECT_FALSE(library.pluginGetInfo(tone));
}

}  // namespace
}  // namespace sonelle::audio
