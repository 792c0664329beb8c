/*
 * Checks the text and number queries on a stream handle: format name, channel text, sample rate,
 * position and length. A silent decoder reports whatever rate, channel count, type code and length
 * a test asks for, so no media files are needed. The fixture passes it to the audio library as a
 * decoding source, wraps that source in a tempo stream, and hands the tests the outer handle. The
 * queries therefore have to report the source's properties through the wrapper.
 */
#include "engine/stream_queries.h"

#include <gtest/gtest.h>

#include <cstring>

namespace sonelle::engine {
namespace {

// A silent source of a given format, as a plug-in or the built-in decoder would open.
class SilentDecoder : public audio::Decoder {
public:
    SilentDecoder(int rate, int channels, std::uint32_t type, std::int64_t frames)
        : m_format{rate, channels}, m_type(type), m_frames(frames)
    {
    }
    Format format() const override { return m_format; }
    std::uint32_t channelType() const override { return m_type; }
    long read(float* out, long frames) override
    {
        // Clamps the request to what is left: with 100 frames remaining, a request for 512 returns
        // 100, and at the end it returns 0. Only the returned frames are zeroed in the buffer.
        const long n = static_cast<long>(std::min<std::int64_t>(frames, m_frames - m_at));
        std::memset(out, 0, sizeof(float) * static_cast<std::size_t>(n * m_format.channels));
        m_at += n;
        return n;
    }
    bool seek(std::int64_t frame) override
    {
        // Seeking exactly to the length is allowed and makes the next read return 0. A refused
        // seek leaves the position unchanged.
        if (frame > m_frames)
            return false;
        m_at = frame;
        return true;
    }
    std::int64_t lengthFrames() const override { return m_frames; }
    std::optional<std::string> tags(audio::TagKind) const override { return std::nullopt; }

private:
    Format m_format;
    std::uint32_t m_type;
    std::int64_t m_frames;
    // Counted in frames, not samples or bytes, so the channel count matters only when sizing the
    // buffer in read.
    std::int64_t m_at = 0;
};

class StreamQueries : public ::testing::Test {
protected:
    // A playable stream over a silent source, as the opener makes it.
    audio::Handle open(int rate, int channels, std::uint32_t type, double seconds)
    {
        // The cast drops any partial frame. The durations used here give whole frames, such as 10
        // s at 22050 Hz for 220500, so lengths can be compared exactly.
        const auto frames = static_cast<std::int64_t>(seconds * rate);
        const audio::Handle source =
            m_library.streamCreateDecoder(std::make_unique<SilentDecoder>(rate, channels, type, frames));
        return m_library.tempoCreate(source);
    }

    audio::Library m_library{{"null", true}};
};

TEST_F(StreamQueries, FormatNamesOfEveryChannelType)
{
    // The last row holds codes that must fall back to the unknown name, including 0 and 0x10001,
    // which sits just below the first known code.
    const std::pair<std::uint32_t, const char16_t*> table[] = {
        {0x10002, u"Vorbis"},   {0x10003, u"MP1"},      {0x10004, u"MP2"},         {0x10005, u"MP3"},
        {0x10006, u"AIFF"},     {0x10200, u"CD Audio"}, {0x10300, u"WMA"},         {0x10500, u"WavPack"},
        {0x10600, u"OptimFROG"}, {0x10700, u"Monkey's"}, {0x10900, u"FLAC"},       {0x10901, u"FLAC/Vorbis"},
        {0x10A00, u"Musepack"}, {0x10B00, u"AAC"},      {0x10B01, u"AAC/MP4"},     {0x10C00, u"Speex"},
        {0x10D00, u"MIDI"},     {0x10E00, u"Apple iTunes M4A"}, {0x10F00, u"TTA"}, {0x11000, u"AC-3"},
        {0x40000, u"Wave"},     {0x50001, u"Wave PCM"}, {0x50003, u"Wave FLOAT"},
        {0, u"未知"},           {0x10001, u"未知"},     {0x11200, u"未知"},        {0x20000, u"未知"},
    };
    for (const auto& [type, name] : table)
        EXPECT_EQ(formatNameOf(type), QString::fromUtf16(name)) << std::hex << type;

    // Asked of the playable stream, the type is its source's.
    const audio::Handle flac = open(44100, 2, 0x10900, 1);
    ASSERT_NE(flac, 0u);
    EXPECT_EQ(FormatName(m_library, flac), QStringLiteral("FLAC"));
}

TEST_F(StreamQueries, ChannelsRateAndSeconds)
{
    const audio::Handle mono = open(22050, 1, 0x10005, 10);
    const audio::Handle stereo = open(44100, 2, 0x10900, 300);
    const audio::Handle surround = open(48000, 6, 0x11000, 10);
    ASSERT_TRUE(mono && stereo && surround);

    EXPECT_EQ(ChannelText(m_library, mono), QStringLiteral("單音"));
    EXPECT_EQ(ChannelText(m_library, stereo), QStringLiteral("立體聲"));
    EXPECT_EQ(ChannelText(m_library, surround), QStringLiteral("6 聲道"));
    EXPECT_EQ(channelTextOf(3), QStringLiteral("3 聲道"));
    EXPECT_EQ(SampleRate(m_library, mono), 22050);
    EXPECT_EQ(SampleRate(m_library, surround), 48000);
    // The fraction tells rounding from truncation, which would give 44099. The length and position
    // checks below run with this changed rate and still expect times based on the source's 44100
    // Hz.
    ASSERT_TRUE(m_library.channelSetAttribute(stereo, audio::Attribute::Frequency, 44099.6f));
    EXPECT_EQ(SampleRate(m_library, stereo), 44100);  // rounded

    EXPECT_DOUBLE_EQ(LengthSeconds(m_library, mono), 10.0);
    EXPECT_DOUBLE_EQ(LengthSeconds(m_library, stereo), 300.0);
    EXPECT_DOUBLE_EQ(PositionSeconds(m_library, stereo), 0.0);
    ASSERT_TRUE(m_library.channelSetPosition(stereo, m_library.channelSeconds2Bytes(stereo, 125.0)));
    EXPECT_DOUBLE_EQ(PositionSeconds(m_library, stereo), 125.0);

    // Handle 0 and freed handles give empty texts and zeros.
    ASSERT_TRUE(m_library.streamFree(mono));
    // The variable mono still holds its old number after the free, so the loop covers a stale
    // handle as well as the null one.
    for (audio::Handle stream : {audio::Handle{0}, mono}) {
        EXPECT_EQ(FormatName(m_library, stream), QString());
        EXPECT_EQ(ChannelText(m_library, stream), QString());
        EXPECT_EQ(SampleRate(m_library, stream), 0);
        EXPECT_EQ(PositionSeconds(m_library, stream), 0.0);
        EXPECT_EQ(LengthSeconds(m_library, stream), 0.0);
    }
}

}  // namespace
}  // namespace sonelle::engine
