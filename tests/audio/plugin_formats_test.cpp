// Every format the shipped plug-ins list that this machine can make decodes through the
// plug-ins to real audio of the right length, reports its channel type, and seeks to the
// exact frame.

#include "audio/plugin_host.h"

#include "support/child_process.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cmath>
#include <cstring>
#include <vector>

namespace sonelle::audio {
namespace {

using testing::ChildProcess;
using testing::TempHome;

// Makes short audio files with ffmpeg, mpcenc or hand-written bytes and checks what the plug-ins
// decode from them, both directly and behind a Library. The parameterized tests each take one row
// of kCases, ask the fixture's make() for its file and skip when that comes back empty. The 16-bit
// samples kept beside the source WAV are the reference for lossless formats, while other formats
// are judged by loudness, length and agreement with their own straight decode. The plain tests at
// the end build a home and a host of their own, so they share no state with the fixture.
constexpr int kRate = 44100;
constexpr double kSeconds = 3.0;

// True only when the program started, ended within 60 s and returned 0. Callers read false as
// "this machine cannot make the file", or assert on it where ffmpeg is required.
bool run(const QString& program, const QStringList& args)
{
    ChildProcess process;
    return process.start(program, args, ChildProcess::Channel::Discard, ChildProcess::Channel::Forward)
        && process.waitForFinished(60000) && process.exitCode() == 0;
}

// The source every encoder starts from: 3 s of 44.1 kHz stereo, 440 Hz left and 660 Hz
// right, as a WAV file and as the 16-bit samples it holds.
struct Source {
    QString wav;
    // 3 s at 44.1 kHz is 132300 frames, so 264600 values with left first. Empty when ffmpeg failed
    // or the WAV held no data chunk.
    std::vector<std::int16_t> samples;  // interleaved
};

Source makeSource(const TempHome& home)
{
    Source source{home.file(QStringLiteral("source.wav")), {}};
    // Two mono sines become one stereo stream through amerge, the first input on the left and the
    // second on the right. Different tones let an exact comparison notice swapped channels.
    const QStringList args = {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                              QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                              QStringLiteral("sine=frequency=440:sample_rate=44100:duration=3"), QStringLiteral("-f"),
                              QStringLiteral("lavfi"), QStringLiteral("-i"),
                              QStringLiteral("sine=frequency=660:sample_rate=44100:duration=3"),
                              QStringLiteral("-filter_complex"), QStringLiteral("[0][1]amerge=inputs=2"),
                              QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), QStringLiteral("-bitexact"), source.wav};
    if (!run(QStringLiteral("ffmpeg"), args))
        return {};
    QFile file(source.wav);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // RIFF chunks from byte 12 on: a four-letter id and a 32-bit little-endian size.
    const QByteArray bytes = file.readAll();
    // The condition keeps the whole 8-byte chunk header inside the buffer before it is read. The
    // size is copied as it lies in the file, which gives the right value on a little-endian host.
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        quint32 size = 0;
        std::memcpy(&size, bytes.constData() + at + 4, 4);
        if (bytes.mid(at, 4) == "data") {
            // A size field larger than what follows it is cut to the bytes really there, so the
            // copy below cannot run past the buffer.
            const qsizetype length = std::min<qsizetype>(size, bytes.size() - at - 8);
            source.samples.resize(static_cast<std::size_t>(length) / 2);
            std::memcpy(source.samples.data(), bytes.constData() + at + 8, source.samples.size() * 2);
            break;
        }
        // RIFF chunks are padded to an even length and the pad byte is not part of the size. A
        // 16-byte chunk at 12 leads to 12 + 8 + 16 = 36; one of 15 bytes leads there too.
        at += 8 + size + (size & 1);
    }
    return source;
}

// A tracker module written by hand: one pattern of 16 rows at speed 6 and 125 BPM
// (0.12 s a row, so 1.92 s), a looped square-wave sample struck on row 0, a pattern
// break on row 15 ending the song.
QByteArray tinyModule()
{
    // The header is 20 bytes of title, 31 sample headers of 30 bytes, the song length and one more
    // byte, 128 pattern positions and a 4-byte mark: 20 + 930 + 2 + 128 + 4 = 1084. Whatever is
    // not set below stays zero, so the other 30 samples are empty.
    QByteArray mod(1084, '\0');
    mod.replace(0, 8, "sonelle!");
    char* sample = mod.data() + 20;  // the first of 31 sample headers of 30 bytes
    std::memcpy(sample, "square", 6);
    const int sampleWords = 16;
    sample[22] = 0;
    // 16 words are 32 bytes, which must match the wave appended at the end. The loop below starts
    // at 0 and covers the same 16 words, so this tiny sample sounds for as long as the note is
    // held.
    sample[23] = sampleWords;  // length in 16-bit words, big-endian
    sample[25] = 64;           // volume
    sample[26] = 0;
    sample[27] = 0;            // loop start
    sample[28] = 0;
    sample[29] = sampleWords;  // loop length
    mod[950] = 1;              // song length: one position
    mod[951] = 127;
    mod[952] = 0;              // position 0 plays pattern 0
    mod.replace(1080, 4, "M.K.");

    // 64 rows of 4 channels with 4 bytes a cell, 1024 bytes in all. The format stores the full 64
    // rows, which would play for 64 * 0.12 = 7.68 s without the break on row 15.
    QByteArray pattern(64 * 4 * 4, '\0');
    const int period = 428;  // C-2
    // A cell splits the sample number over two bytes: its high four bits sit above the period's
    // top bits here, its low four bits in the top half of byte 2. Sample 1 with period 428 (0x1AC)
    // gives the bytes 01 AC 10.
    pattern[0] = static_cast<char>((1 & 0xF0) | (period >> 8));
    pattern[1] = static_cast<char>(period & 0xFF);
    pattern[2] = static_cast<char>((1 & 0x0F) << 4);
    // A row takes 4 * 4 = 16 bytes, so row 15 starts at byte 240. The low half of a cell's third
    // byte is the effect number, and D is the break.
    const int breakCell = 15 * 16;  // row 15, channel 0
    pattern[breakCell + 2] = 0x0D;  // pattern break: the song ends after this row
    mod += pattern;

    // Signed 8-bit samples: 16 bytes at 100, then 16 at -100, one cycle of the square wave. Sample
    // data follows the patterns directly, so the order of the appends matters.
    QByteArray wave(sampleWords * 2, '\0');
    for (int i = 0; i < wave.size(); ++i)
        wave[i] = static_cast<char>(i < wave.size() / 2 ? 100 : -100);
    mod += wave;
    return mod;
}

// One format under test. The suffix of `file` also selects how make() produces it: .mod is written
// by hand, .mpc goes through mpcenc and the rest through ffmpeg with `ffmpegArgs`.
struct Case {
    const char* label;
    const char* file;
    QStringList ffmpegArgs;  // codec options; empty for a file made otherwise
    std::uint32_t channelType;
    // The rate the decoder must report, which is also the unit for turning its frames into
    // seconds. Opus is the one row that differs from the source, at 48000.
    int rate;
    bool lossless;
    // Zero still allows one frame, or 1 ms in the pipeline test, since the tests put a floor under
    // it. The 0.1 of the WMA row allows 4410 frames either way.
    double lengthTolerance;  // seconds, for the reported and the decoded length
};

// GoogleTest prints parameters with this operator, so a failure shows the label rather than the
// raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.label; }

// File names must differ between rows, because make() returns a file that already exists without
// looking at the codec. That is why ALAC is b.m4a beside the AAC a.m4a.
const Case kCases[] = {
    {"flac", "a.flac", {"-c:a", "flac"}, ctype::kFlac, kRate, true, 0},
    {"wma", "a.wma", {"-c:a", "wmav2", "-b:a", "128k"}, ctype::kWma, kRate, false, 0.1},
    {"wavpack", "a.wv", {"-c:a", "wavpack"}, ctype::kWavPack, kRate, true, 0},
    {"tta", "a.tta", {"-c:a", "tta"}, ctype::kTta, kRate, true, 0},
    {"aac_adts", "a.aac", {"-c:a", "aac", "-b:a", "128k"}, ctype::kAac, kRate, false, 0.1},
    {"aac_m4a", "a.m4a", {"-c:a", "aac", "-b:a", "128k"}, ctype::kM4a, kRate, false, 0},
    {"aac_mp4", "a.mp4", {"-c:a", "aac", "-b:a", "128k"}, ctype::kAacMp4, kRate, false, 0},
    {"alac", "b.m4a", {"-c:a", "alac"}, ctype::kM4a, kRate, true, 0},
    {"opus", "a.opus", {"-c:a", "libopus", "-b:a", "96k"}, 0x11200, 48000, false, 0},
    {"ac3", "a.ac3", {"-c:a", "ac3", "-b:a", "192k"}, ctype::kAc3, kRate, false, 0.05},
    {"musepack", "a.mpc", {}, ctype::kMusepack, kRate, false, 0.05},
    {"mod", "a.mod", {}, 0x20000, kRate, false, 0.05},
};

// Holds one home, one source and one loaded host for the whole suite, since encoding and loading
// for each test would be slow. Files made for one test are reused by the next, so a test must
// leave them unchanged; the damage test writes to copies.
class PluginFormatTest : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite()
    {
        s_home = new TempHome;
        s_source = new Source(makeSource(*s_home));
        s_host = new PluginHost;
        const QDir plugins(QStringLiteral(SONELLE_BUILD_DIR "/Plugin"));
        // Sorting by name keeps the load order the same from run to run. Load results are not
        // checked here; LeaveTheBuiltInFormatsAlone asserts that each plug-in in this directory
        // loads.
        for (const QString& name : plugins.entryList({QStringLiteral("*.so")}, QDir::Files, QDir::Name))
            s_host->pluginLoad(plugins.filePath(name).toStdString());
    }
    static void TearDownTestSuite()
    {
        // Reverse of the order of creation, with the home that holds the files last.
        delete s_host;
        delete s_source;
        delete s_home;
    }

    // Makes the file of the case; an empty path when this machine cannot.
    QString make(const Case& c)
    {
        const QString path = s_home->file(QString::fromLatin1(c.file));
        // Besides saving time, this keeps ffmpeg from being pointed at an existing file, where it
        // asks before overwriting because no -y is given.
        if (QFile::exists(path))
            return path;
        if (QString::fromLatin1(c.file).endsWith(QLatin1String(".mod"))) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(tinyModule()) > 0 ? path : QString();
        }
        if (QString::fromLatin1(c.file).endsWith(QLatin1String(".mpc"))) {
            // A missing mpcenc leads to a skipped case, not a failed one.
            if (QStandardPaths::findExecutable(QStringLiteral("mpcenc")).isEmpty())
                return {};
            return run(QStringLiteral("mpcenc"), {QStringLiteral("--silent"), s_source->wav, path}) ? path : QString();
        }
        QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                         QStringLiteral("-i"), s_source->wav};
        args += c.ffmpegArgs;
        args += path;
        return run(QStringLiteral("ffmpeg"), args) ? path : QString();
    }

    static TempHome* s_home;
    static Source* s_source;
    static PluginHost* s_host;
};

TempHome* PluginFormatTest::s_home = nullptr;
Source* PluginFormatTest::s_source = nullptr;
PluginHost* PluginFormatTest::s_host = nullptr;

// Decodes from the current position to the end and returns interleaved samples. read() counts
// frames, so each block is scaled by the channel count. An error is recorded as a failure, but
// what was decoded before it is still returned; ASSERT macros cannot be used in a function that
// returns a value.
std::vector<float> readAll(Decoder& decoder)
{
    const int channels = decoder.format().channels;
    std::vector<float> all;
    std::vector<float> block(4096 * static_cast<std::size_t>(channels));
    for (;;) {
        const long got = decoder.read(block.data(), 4096);
        if (got <= 0) {
            EXPECT_EQ(got, 0) << "decode error";
            break;
        }
        all.insert(all.end(), block.begin(), block.begin() + got * channels);
    }
    return all;
}

// Taken over both channels together. An empty decode gives 0 instead of dividing by zero, and so
// fails the lower bounds in the tests.
double rms(const std::vector<float>& samples)
{
    double sum = 0;
    for (float s : samples)
        sum += double(s) * s;
    return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

TEST_P(PluginFormatTest, DecodesToRealAudioOfTheRightLength)
{
    const Case& c = GetParam();
    // Without ffmpeg the suite fails here rather than skipping everything and looking like a pass.
    ASSERT_FALSE(s_source->samples.empty()) << "ffmpeg could not make the source";
    const QString path = make(c);
    if (path.isEmpty())
        GTEST_SKIP() << "this machine cannot make " << c.file;

    auto decoder = s_host->openDecoder(path.toStdString());
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->channelType(), c.channelType);
    EXPECT_EQ(decoder->format().sampleRate, c.rate);
    EXPECT_EQ(decoder->format().channels, 2);
    EXPECT_EQ(decoder->fileSize(), QFileInfo(path).size());

    const bool module = c.channelType == 0x20000;
    const double expectedSeconds = module ? 1.92 : kSeconds;
    // A tolerance of zero becomes one frame at the case's rate, which leaves room for rounding in
    // the division to seconds.
    const double tolerance = std::max(c.lengthTolerance, 1.0 / c.rate);
    EXPECT_NEAR(double(decoder->lengthFrames()) / c.rate, expectedSeconds, tolerance);

    const std::vector<float> audio = readAll(*decoder);
    const double decodedSeconds = double(audio.size()) / 2 / c.rate;
    EXPECT_NEAR(decodedSeconds, expectedSeconds, tolerance);
    if (c.lossless) {
        // The sizes must match first, as the loop indexes both arrays by the same i. Dividing a
        // 16-bit value by 32768, a power of two, is exact in float, so the samples can be compared
        // for equality.
        ASSERT_EQ(audio.size(), s_source->samples.size());
        for (std::size_t i = 0; i < audio.size(); ++i)
            ASSERT_EQ(audio[i], s_source->samples[i] / 32768.0f) << "sample " << i;
    } else {
        // The source sines peak at 1/8 of full scale: an RMS of 0.088.
        EXPECT_GT(rms(audio), module ? 0.05 : 0.06);
        // The upper bound catches noise or wrong scaling in lossy decodes. The module is left out
        // because its square wave has a level of its own, unrelated to the source sines.
        if (!module) {
            EXPECT_LT(rms(audio), 0.12);
        }
    }
}

TEST_P(PluginFormatTest, SeeksToTheExactFrame)
{
    const Case& c = GetParam();
    const QString path = make(c);
    if (path.isEmpty())
        GTEST_SKIP() << "this machine cannot make " << c.file;
    auto decoder = s_host->openDecoder(path.toStdString());
    ASSERT_NE(decoder, nullptr);
    const std::vector<float> whole = readAll(*decoder);
    const std::int64_t frames = std::int64_t(whole.size()) / 2;

    // Forwards, backwards, to the start: the frames that follow are those a straight
    // decode gave at that place (lossy decoders settle within a few milliseconds).
    for (std::int64_t target : {frames / 2 + 123, frames / 5 + 7, std::int64_t{0}, frames - 1000}) {
        ASSERT_TRUE(decoder->seek(target)) << target;
        std::vector<float> got(2000);
        ASSERT_EQ(decoder->read(got.data(), 1000), 1000) << target;
        // Lossless and module decoding must repeat bit for bit after a seek, with no time to
        // settle.
        if (c.lossless || c.channelType == 0x20000) {
            for (std::size_t i = 0; i < got.size(); ++i)
                ASSERT_EQ(got[i], whole[std::size_t(target) * 2 + i]) << "target " << target << " sample " << i;
        } else {
            double diff = 0;
            double energy = 0;
            // Starts at value 400, which skips 200 frames, about 4.5 ms at 44.1 kHz. The 1600
            // values left of a sine peaking at 1/8 hold an energy of about 1600 / 128 = 12.5, so
            // the difference may reach about 0.125; the floor of 0.001 matters only in near
            // silence.
            for (std::size_t i = 400; i < got.size(); ++i) {
                const double d = got[i] - whole[std::size_t(target) * 2 + i];
                diff += d * d;
                energy += double(got[i]) * got[i];
            }
            // Within -20 dB of the signal, or far below the source's level where the
            // codec fades in or out.
            EXPECT_LT(diff, std::max(energy * 0.01, 1e-3)) << "target " << target;
        }
    }
    // Past the end: the stream simply ends.
    if (decoder->seek(frames + 10)) {
        std::vector<float> got(2000);
        EXPECT_EQ(decoder->read(got.data(), 1000), 0);
    }
}

TEST_P(PluginFormatTest, PlaysThroughTheLibraryPipeline)
{
    const Case& c = GetParam();
    const QString path = make(c);
    if (path.isEmpty())
        GTEST_SKIP() << "this machine cannot make " << c.file;
    PluginHost host;  // outlives the library
    // Null output with the manual clock: the mix advances only through renderOutput() below, so
    // the test does not run in real time.
    Library library({"null", true});
    host.attach(library);
    const QDir plugins(QStringLiteral(SONELLE_BUILD_DIR "/Plugin"));
    // Loaded through the library this time, not through the suite's shared host, so each case gets
    // plug-ins of its own.
    for (const QString& name : plugins.entryList({QStringLiteral("*.so")}, QDir::Files))
        ASSERT_NE(library.pluginLoad(plugins.filePath(name).toStdString()), 0u);

    const Handle source = library.streamCreateFile(path.toStdString());
    ASSERT_NE(source, 0u);
    const Handle stream = library.tempoCreate(source);
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(library.channelGetInfo(stream)->channelType, c.channelType);
    ASSERT_TRUE(library.channelPlay(stream));

    // 44.1 kHz stereo out, whatever the source's rate.
    std::vector<float> heard;
    std::vector<float> block(2 * 4096);
    // A short block marks the end of the track: 132300 frames come as 32 full blocks and one of
    // 1228. The guard stops a stream that never ends after 1000 blocks, about 93 s of audio.
    for (int guard = 0; guard < 1000; ++guard) {
        const long made = library.renderOutput(block.data(), 4096);
        heard.insert(heard.end(), block.begin(), block.begin() + 2 * made);
        if (made < 4096)
            break;
    }
    const double expectedSeconds = c.channelType == 0x20000 ? 1.92 : kSeconds;
    // Measured at the output rate, not the case's: 3 s of 48 kHz Opus must also come out as 3 s at
    // 44.1 kHz. The floor of 1 ms is about 44 frames.
    EXPECT_NEAR(double(heard.size()) / 2 / kRate, expectedSeconds, std::max(c.lengthTolerance, 0.001));
    EXPECT_GT(rms(heard), 0.05);
}

TEST_P(PluginFormatTest, DamagedFilesEndOrAreRefusedWithoutHarm)
{
    const Case& c = GetParam();
    const QString path = make(c);
    if (path.isEmpty())
        GTEST_SKIP() << "this machine cannot make " << c.file;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();

    // Cut in half; the second half overwritten with a byte pattern; only the head.
    QByteArray scrambled = whole;
    // The pattern depends only on the position, so each run damages the file in the same way.
    // Writing detaches this copy from `whole`, which stays intact for the other two variants.
    for (qsizetype i = scrambled.size() / 2; i < scrambled.size(); ++i)
        scrambled[i] = static_cast<char>(i * 37);
    const QByteArray damaged[] = {whole.left(whole.size() / 2), scrambled, whole.left(64)};
    for (const QByteArray& bytes : damaged) {
        // The suffix is kept so that the copy is offered under the same kind of name as the good
        // file. Each variant overwrites the last one, whose decoder is gone by then.
        const QString copy = s_home->file(QStringLiteral("damaged.") + QFileInfo(path).suffix());
        QFile out(copy);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        // Closing flushes the buffered bytes, so the decoder sees the complete copy.
        out.close();
        auto decoder = s_host->openDecoder(copy.toStdString());
        if (!decoder)
            continue;  // refused: fine
        std::vector<float> block(4096 * static_cast<std::size_t>(decoder->format().channels));
        std::int64_t total = 0;
        // Zero and negative results both end the loop, since a decode error is an acceptable
        // answer to damaged data.
        for (long got; (got = decoder->read(block.data(), 4096)) > 0;)
            total += got;
        // At most twice the source's length in frames, 264600 at 44.1 kHz, so damage cannot turn
        // into endless audio.
        EXPECT_LE(total, std::int64_t(kSeconds * 2 * c.rate)) << bytes.size();
        // The result does not matter; the seek only has to return after a damaged decode.
        decoder->seek(total / 2);
    }
}

TEST(PluginFormats, LeaveTheBuiltInFormatsAlone)
{
    const TempHome home;
    PluginHost host;
    const QDir plugins(QStringLiteral(SONELLE_BUILD_DIR "/Plugin"));
    for (const QString& name : plugins.entryList({QStringLiteral("*.so")}, QDir::Files))
        ASSERT_NE(host.pluginLoad(plugins.filePath(name).toStdString()), 0u) << qPrintable(name);
    // With every plug-in loaded, the host must still decline these three.
    for (const char* file : {"a.mp3", "a.ogg", "a.wav"}) {
        const QString path = home.file(QLatin1String(file));
        ASSERT_TRUE(run(QStringLiteral("ffmpeg"),
                        {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                         QStringLiteral("sine=duration=1"), path}));
        EXPECT_EQ(host.openDecoder(path.toStdString()), nullptr) << file;
    }
}

TEST(PluginFormats, TagBlocksOfTheirKinds)
{
    const TempHome home;
    PluginHost host;
    ASSERT_NE(host.pluginLoad(SONELLE_BUILD_DIR "/Plugin/ffmpeg.so"), 0u);
    // Makes one second of tone with a title and an artist and returns its path. The title is not
    // ASCII, so the tag checks also cover the text encoding.
    auto make = [&](const char* name, const char* codec) {
        const QString path = home.file(QLatin1String(name));
        EXPECT_TRUE(run(QStringLiteral("ffmpeg"),
                        {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                         QStringLiteral("sine=duration=1"), QStringLiteral("-c:a"), QLatin1String(codec),
                         QStringLiteral("-metadata"), QStringLiteral("title=標題"), QStringLiteral("-metadata"),
                         QStringLiteral("artist=Sonelle"), path}));
        return path.toStdString();
    };
    // Tag blocks are entries that each end in a zero byte. Searching for the entry with its
    // terminator rejects a longer value that merely begins the same way, and the last byte must be
    // a terminator too. An empty block fails the search, so back() is not reached for it.
    const auto contains = [](const std::optional<std::string>& block, const std::string& entry) {
        return block && block->find(entry + '\0') != std::string::npos && block->back() == '\0';
    };

    // FLAC and Opus: Ogg comments; WMA: ASF tags under their own names.
    for (const auto& [name, codec] : {std::pair{"t.flac", "flac"}, std::pair{"t.opus", "libopus"}}) {
        auto decoder = host.openDecoder(make(name, codec));
        ASSERT_NE(decoder, nullptr) << name;
        const auto comments = decoder->tags(TagKind::OggComments);
        EXPECT_TRUE(contains(comments, "TITLE=標題")) << name;
        EXPECT_TRUE(contains(comments, "ARTIST=Sonelle")) << name;
        EXPECT_FALSE(decoder->tags(TagKind::WmaTags)) << name;
    }
    auto wma = host.openDecoder(make("t.wma", "wmav2"));
    ASSERT_NE(wma, nullptr);
    EXPECT_TRUE(contains(wma->tags(TagKind::WmaTags), "Title=標題"));
    EXPECT_TRUE(contains(wma->tags(TagKind::WmaTags), "Author=Sonelle"));
    EXPECT_NE(wma->tags(TagKind::WmaTags)->find("Bitrate="), std::string::npos);
    EXPECT_FALSE(wma->tags(TagKind::OggComments));

    // An ID3v2 block in front of the audio comes back byte for byte.
    QByteArray id3("ID3\x03\x00\x00\x00\x00\x00\x15", 10);
    id3 += QByteArray("TIT2\x00\x00\x00\x0b\x00\x00\x00tagged one", 21);
    // Holds a TTA file, whatever the variable is called.
    QFile flac(QString::fromStdString(make("id3.tta", "tta")));
    ASSERT_TRUE(flac.open(QIODevice::ReadWrite));
    const QByteArray audio = flac.readAll();
    // Writing from the start replaces everything: the new content is 31 bytes longer than the old,
    // so nothing is left over at the end.
    flac.seek(0);
    flac.write(id3 + audio);
    flac.close();
    auto tagged = host.openDecoder(flac.fileName().toStdString());
    ASSERT_NE(tagged, nullptr);
    EXPECT_EQ(tagged->tags(TagKind::Id3v2), id3.toStdString());
    // The block in front must not disturb the audio: the length is still one second.
    EXPECT_NEAR(double(tagged->lengthFrames()) / tagged->format().sampleRate, 1.0, 0.001);
}

TEST(PluginFormats, AFileThatPointsElsewhereIsNotFollowed)
{
    // A playlist-like file under an audio name would make FFmpeg open what it lists.
    const TempHome home;
    PluginHost host;
    ASSERT_NE(host.pluginLoad(SONELLE_BUILD_DIR "/Plugin/ffmpeg.so"), 0u);
    const QString flac = home.file(QStringLiteral("real.flac"));
    ASSERT_TRUE(run(QStringLiteral("ffmpeg"),
                    {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=1"),
                     flac}));
    // The target itself opens, so a null result below comes from the list file and not from a bad
    // target.
    ASSERT_NE(host.openDecoder(flac.toStdString()), nullptr);
    // Both lists name real.flac by a relative path, and it lies in the same directory, so
    // following either one would find playable audio.
    const std::pair<const char*, QByteArray> pointers[] = {
        {"list.flac", "ffconcat version 1.0\nfile real.flac\n"},
        {"list.m4a", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nreal.flac\n#EXT-X-ENDLIST\n"},
    };
    for (const auto& [name, text] : pointers) {
        QFile file(home.file(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        EXPECT_EQ(host.openDecoder(file.fileName().toStdString()), nullptr) << name;
    }
}

// Labels become part of the test names, where GoogleTest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Formats, PluginFormatTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace sonelle::audio
