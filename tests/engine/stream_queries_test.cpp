#include "engine/stream_queries.h"

#include <gtest/gtest.h>

#include <map>

namespace sonelle::engine {
namespace {

// The audio library as the queries see it: streams with a format and a position.
class FakeLibrary : public StreamSource {
public:
    struct Stream {
        int channels;
        std::uint32_t channelType;
        float rate;
        std::int64_t positionBytes;
        std::int64_t lengthBytes;
    };
    std::map<std::uint32_t, Stream> streams;

    std::optional<ChannelInfo> channelGetInfo(std::uint32_t stream) const override
    {
        const auto it = streams.find(stream);
        if (it == streams.end())
            return std::nullopt;
        return ChannelInfo{it->second.channels, it->second.channelType};
    }
    std::optional<float> channelGetSampleRate(std::uint32_t stream) const override
    {
        const auto it = streams.find(stream);
        return it == streams.end() ? std::nullopt : std::optional<float>(it->second.rate);
    }
    std::int64_t channelGetPosition(std::uint32_t stream) const override
    {
        const auto it = streams.find(stream);
        return it == streams.end() ? -1 : it->second.positionBytes;
    }
    std::int64_t channelGetLength(std::uint32_t stream) const override
    {
        const auto it = streams.find(stream);
        return it == streams.end() ? -1 : it->second.lengthBytes;
    }
    double channelBytes2Seconds(std::uint32_t stream, std::int64_t bytes) const override
    {
        const auto it = streams.find(stream);
        if (it == streams.end())
            return 0;
        return double(bytes) / (2.0 * it->second.channels * it->second.rate);
    }
};

TEST(StreamQueries, FormatNamesOfEveryChannelType)
{
    const std::pair<std::uint32_t, const char16_t*> table[] = {
        {0x10002, u"Vorbis"},   {0x10003, u"MP1"},      {0x10004, u"MP2"},         {0x10005, u"MP3"},
        {0x10006, u"AIFF"},     {0x10200, u"CD Audio"}, {0x10300, u"WMA"},         {0x10500, u"WavPack"},
        {0x10600, u"OptimFROG"}, {0x10700, u"Monkey's"}, {0x10900, u"FLAC"},       {0x10901, u"FLAC/Vorbis"},
        {0x10A00, u"Musepack"}, {0x10B00, u"AAC"},      {0x10B01, u"AAC/MP4"},     {0x10C00, u"Speex"},
        {0x10D00, u"MIDI"},     {0x10E00, u"Apple iTunes M4A"}, {0x10F00, u"TTA"}, {0x11000, u"AC-3"},
        {0x40000, u"Wave"},     {0x50001, u"Wave PCM"}, {0x50003, u"Wave FLOAT"},
        {0, u"未知"},           {0x10001, u"未知"},     {0x11200, u"未知"},        {0x20000, u"未知"},
    };
    FakeLibrary library;
    for (const auto& [type, name] : table) {
        library.streams[7] = {2, type, 44100, 0, 0};
        EXPECT_EQ(FormatName(library, 7), QString::fromUtf16(name)) << std::hex << type;
    }
}

TEST(StreamQueries, ChannelsRateAndSeconds)
{
    FakeLibrary library;
    library.streams[1] = {1, 0x10005, 22050, 44100, 441000};
    library.streams[2] = {2, 0x10900, 44099.6f, 176400 * 125, 176400 * 300};
    library.streams[6] = {6, 0x11000, 48000, 0, 576000 * 10};

    EXPECT_EQ(ChannelText(library, 1), QStringLiteral("單音"));
    EXPECT_EQ(ChannelText(library, 2), QStringLiteral("立體聲"));
    EXPECT_EQ(ChannelText(library, 6), QStringLiteral("6 聲道"));
    EXPECT_EQ(SampleRate(library, 1), 22050);
    EXPECT_EQ(SampleRate(library, 2), 44100);  // rounded
    EXPECT_DOUBLE_EQ(PositionSeconds(library, 1), 1.0);
    EXPECT_DOUBLE_EQ(LengthSeconds(library, 1), 10.0);
    EXPECT_NEAR(PositionSeconds(library, 2), 125.0, 0.01);
    EXPECT_DOUBLE_EQ(LengthSeconds(library, 6), 10.0);

    // Handle 0 and unknown handles give empty texts and zeros.
    for (std::uint32_t stream : {0u, 99u}) {
        EXPECT_EQ(FormatName(library, stream), QString());
        EXPECT_EQ(ChannelText(library, stream), QString());
        EXPECT_EQ(SampleRate(library, stream), 0);
        EXPECT_EQ(PositionSeconds(library, stream), 0.0);
        EXPECT_EQ(LengthSeconds(library, stream), 0.0);
    }
}

}  // namespace
}  // namespace sonelle::engine
