// Files and stations whose headers claim sizes no player should believe: formats outside
// what a stream may have, ID3v2 sizes beyond the file, and the frame count of MPEG files
// taken without holding the file.

#include "../../plugins/plugin_support.h"
#include "audio/decoder.h"
#include "audio/ffmpeg_decoder.h"
#include "audio/library.h"
#include "network_fixtures.h"
#include "support/audio_fixtures.h"
#include "support/files.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QtEndian>

#include <array>

namespace st = sonelle::testing;
using namespace sonelle;
using namespace sonelle::audio;

namespace {

// A 16-bit PCM WAV whose fmt chunk claims `sampleRate` (as the unsigned field holds it)
// and `channels`, with a little audio after it.
QByteArray wavClaiming(std::uint32_t sampleRate, std::uint16_t channels)
{
    const QByteArray audio(std::size_t(channels) * 2 * 64, '\0');
    QByteArray bytes;
    const auto put32 = [&bytes](std::uint32_t v) {
        char b[4];
        qToLittleEndian(v, b);
        bytes.append(b, 4);
    };
    const auto put16 = [&bytes](std::uint16_t v) {
        char b[2];
        qToLittleEndian(v, b);
        bytes.append(b, 2);
    };
    bytes.append("RIFF");
    put32(std::uint32_t(36 + audio.size()));
    bytes.append("WAVEfmt ");
    put32(16);
    put16(1);  // PCM
    put16(channels);
    put32(sampleRate);
    put32(std::uint32_t(std::uint64_t(sampleRate) * channels * 2));  // bytes a second, as it would be
    put16(std::uint16_t(channels * 2));
    put16(16);
    bytes.append("data");
    put32(std::uint32_t(audio.size()));
    bytes.append(audio);
    return bytes;
}

struct FormatCase {
    const char* name;
    std::uint32_t sampleRate;
    std::uint16_t channels;
    bool plays;
    friend void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }
};

const FormatCase kFormatCases[] = {
    {"OneHertz", 1, 2, false},
    {"JustBelowOneKilohertz", 999, 1, false},
    {"OneKilohertz", 1000, 1, true},
    {"CdRate", 44100, 2, true},
    {"TopRate", 768000, 2, true},
    {"JustAboveTopRate", 768001, 2, false},
    {"TwoGigahertz", 2000000000u, 2, false},
    {"FourGigahertz", 4000000000u, 2, false},
    {"SixtyFourChannels", 8000, 64, true},
    {"SixtyFiveChannels", 8000, 65, false},
};

class ClaimedFormat : public ::testing::TestWithParam<FormatCase> {};

// Local files: refused by the library when the stream is created, before any buffer is
// sized from the format.
TEST_P(ClaimedFormat, FileOpensOnlyWithinTheLimits)
{
    const FormatCase& c = GetParam();
    st::TempHome home;
    const QString path = home.file("claim.wav");
    ASSERT_TRUE(st::writeBytes(path, wavClaiming(c.sampleRate, c.channels)));
    Library library({.output = "null", .manualClock = true, .useEnvironment = false});
    const Handle source = library.streamCreateFile(path.toStdString());
    EXPECT_EQ(source != 0, c.plays);
    if (source != 0) {
        // A playable stream from it too (the tempo stream sizes its buffers by the format).
        EXPECT_NE(library.tempoCreate(source, kFxFreeSource), 0u);
    }
}

// Stations: a loopback HTTP server sends the same WAV bytes; the network decoder refuses
// the format before it sizes its ring buffer from it.
TEST_P(ClaimedFormat, StationOpensOnlyWithinTheLimits)
{
    const FormatCase& c = GetParam();
    st::TempHome home;
    ASSERT_TRUE(st::writeBytes(home.file("live.wav"), wavClaiming(c.sampleRate, c.channels)));
    st::LoopbackServer server(QStringLiteral("files"), home.path());
    ASSERT_GT(server.port(), 0);
    Library library({.output = "null", .manualClock = true, .useEnvironment = false});
    const Handle source = library.streamCreateUrl(server.url(QStringLiteral("/live.wav")).toStdString());
    EXPECT_EQ(source != 0, c.plays);
    if (source != 0)
        library.streamFree(source);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClaimedFormat, ::testing::ValuesIn(kFormatCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A decoder of any origin (a plug-in, a test signal) goes through the same check.
class FixedFormatDecoder : public Decoder {
public:
    explicit FixedFormatDecoder(Format format) : m_format(format) {}
    Format format() const override { return m_format; }
    std::uint32_t channelType() const override { return ctype::kWavePcm; }
    long read(float*, long) override { return 0; }
    bool seek(std::int64_t) override { return false; }
    std::int64_t lengthFrames() const override { return 0; }
    std::optional<std::string> tags(TagKind) const override { return std::nullopt; }

private:
    Format m_format;
};

TEST(ClaimedFormat, AnyDecoderIsCheckedWhereTheStreamIsMade)
{
    Library library({.output = "null", .manualClock = true, .useEnvironment = false});
    for (const FormatCase& c : kFormatCases) {
        const Decoder::Format format{int(c.sampleRate), c.channels};
        EXPECT_EQ(isPlayableFormat(format), c.plays) << c.name;
        const Handle stream = library.streamCreateDecoder(std::make_unique<FixedFormatDecoder>(format), 0);
        EXPECT_EQ(stream != 0, c.plays) << c.name;
    }
    EXPECT_EQ(library.streamCreateDecoder(std::make_unique<FixedFormatDecoder>(Decoder::Format{44100, 0})), 0u);
    EXPECT_EQ(library.streamCreateDecoder(std::make_unique<FixedFormatDecoder>(Decoder::Format{-44100, 2})), 0u);
}

// An ID3v2 header whose size field claims 256 MiB (the largest syncsafe size) at the
// start of a file of 1 KiB: the block is cut to the file (built-in decoder) or refused
// (plug-in helper), and nothing near the claimed size is allocated.
TEST(Id3v2Size, ClaimBeyondTheFileAllocatesNothingOfItsSize)
{
    st::TempHome home;
    const QString path = home.file("claim.mp3");
    QByteArray bytes("ID3\x03\x00\x00\x7F\x7F\x7F\x7F", 10);
    bytes.append(QByteArray(1024 - bytes.size(), 'x'));
    ASSERT_TRUE(st::writeBytes(path, bytes));

    const qint64 before = st::peakResidentBytes();
    EXPECT_TRUE(plugin::readId3v2Block(path.toUtf8().constData()).empty());
    // FFmpeg 5 refuses the file itself (it cannot seek past the claimed tag); should a
    // version open it, the built-in decoder's block still ends with the file.
    if (const auto decoder = FfmpegDecoder::open(path.toStdString())) {
        const auto block = decoder->tags(TagKind::Id3v2);
        ASSERT_TRUE(block);
        EXPECT_LE(block->size(), 1024u);
    }
    EXPECT_LT(st::peakResidentBytes() - before, qint64(64) << 20);
}

// MPEG files without a Xing frame get their length from a walk over the frame headers,
// read through a small window: files of many windows (the MP3 with an ID3v2 tag in front
// and an ID3v1 tag behind) give the length the decoder then really delivers.
TEST(MpegFrameCount, WalkThroughAWindowCountsEveryFrame)
{
    st::TempHome home;
    const struct {
        const char* name;
        QStringList options;
    } files[] = {
        {"layer2.mp2", {"-c:a", "mp2", "-b:a", "192k"}},
        {"layer3.mp3", {"-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0", "-write_id3v1", "1"}},
    };
    for (const auto& file : files) {
        const QString path = home.file(file.name);
        ASSERT_TRUE(st::makeAudio(path, "sine=frequency=440:duration=20",
                                  QStringList{"-ac", "2", "-ar", "44100", "-metadata", "title=Tagged"} + file.options))
            << file.name;
        ASSERT_GT(QFileInfo(path).size(), 3 * 65536) << file.name;
        const auto decoder = FfmpegDecoder::open(path.toStdString());
        ASSERT_TRUE(decoder) << file.name;
        std::vector<float> block(4096 * 2);
        std::int64_t delivered = 0;
        for (long got; (got = decoder->read(block.data(), 4096)) > 0;)
            delivered += got;
        EXPECT_EQ(decoder->lengthFrames(), delivered) << file.name;
        EXPECT_NEAR(double(delivered) / 44100, 20.0, 0.1) << file.name;
    }
}

}  // namespace
