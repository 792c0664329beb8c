/*
 * Checks the texts built about what is playing: the bit rate, the info lines for files, streams
 * and WMA, and the now-playing message. Stream headers and WMA tags arrive as NUL-ended lines
 * closed by an empty line. They are first parsed into a struct, then formatted together with the
 * channel text and sample rate that the caller supplies.
 */
#include "engine/info_text.h"
#include "engine/now_playing.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

using namespace sonelle::engine;

namespace {

// The bytes of a literal with its NULs, without the literal's own terminator.
template <std::size_t N>
QByteArray block(const char (&text)[N])
{
    // The length is passed explicitly because a QByteArray made from the pointer alone would stop
    // at the first NUL.
    return QByteArray(text, qsizetype(N - 1));
}

TEST(InfoText, BitRateFromSizeOverLength)
{
    // 4,000,000 bytes are 32,000 kilobits, and over 240 seconds that is 133.3 kbps.
    EXPECT_EQ(BitRateText(4'000'000, 240), QStringLiteral("133 kbps"));
    // 125.5 kbps rounds to the even neighbour.
    EXPECT_EQ(BitRateText(156'250, 10), QStringLiteral("125 kbps"));
    EXPECT_EQ(BitRateText(156'875, 10), QStringLiteral("126 kbps"));        // 125.5 → 126 (even)
    EXPECT_EQ(BitRateText(158'125, 10), QStringLiteral("126 kbps"));        // 126.5 → 126 (even)
    // With no known size or no length there is no text at all, rather than a rate of 0.
    EXPECT_EQ(BitRateText(-1, 240), QString());
    EXPECT_EQ(BitRateText(4'000'000, 0), QString());
    EXPECT_EQ(BitRateText(10, 240), QString());  // rounds to 0
}

TEST(InfoText, FileInfoKeepsSeparatorsOfEmptyParts)
{
    EXPECT_EQ(FileInfoText("MP3", "立體聲", 44100, "133 kbps"), QStringLiteral("MP3 | 立體聲 | 44100 Hz | 133 kbps"));
    // An empty bit rate still leaves its " | " at the end, so the number of separators stays the
    // same.
    EXPECT_EQ(FileInfoText("WAV", "單聲道", 8000, QString()), QStringLiteral("WAV | 單聲道 | 8000 Hz | "));
}

// The headers are a QByteArray because they contain NULs. The expected texts are UTF-8 and are
// converted before comparing.
struct HeaderCase {
    const char* name;
    QByteArray headers;
    const char* info;     // with channel text "立體聲" and rate 44100 from the stream
    const char* station;
};

class StreamHeaderCases : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(StreamHeaderCases, InfoAndStation)
{
    const HeaderCase& c = GetParam();
    const StreamHeaders headers = ParseStreamHeaders(c.headers);
    EXPECT_EQ(StreamInfoText(headers, QStringLiteral("立體聲"), 44100), QString::fromUtf8(c.info)) << c.name;
    EXPECT_EQ(headers.stationName, QString::fromUtf8(c.station)) << c.name;
}

// The cases show that header names match in any letter case, that the space after the colon is
// optional and that a later line replaces an earlier one. The Ogg type drops the unit, while a
// missing rate leaves the unit alone. A channels line overrides the channel text of the stream,
// but the values inside ice-audio-info are not used.
INSTANTIATE_TEST_SUITE_P(
    Icy, StreamHeaderCases,
    ::testing::Values(
        HeaderCase{"Mpeg", block("ICY 200 OK\0icy-name: Radio Uno\0icy-br:128\0content-type: audio/mpeg\0\0"),
                   "立體聲 | 44100 Hz | 128kbps", "Radio Uno"},
        HeaderCase{"Ogg", block("content-type: application/ogg\0icy-br: 128\0\0"),
                   "立體聲 | 44100 Hz | 128", ""},
        HeaderCase{"NoBitRate", block("Content-Type: audio/aacp\0\0"), "立體聲 | 44100 Hz | kbps", ""},
        HeaderCase{"IceAudioInfo", block("ice-audio-info: ice-samplerate=48000;ice-bitrate=96;ice-channels=1\0channels: 1\0\0"),
                   "單聲道 | 44100 Hz | kbps", ""},
        HeaderCase{"LaterLineWinsOddChannels",
                   block("icy-br: 64\0channels: 6\0icy-br: 96\0ICY-NAME: 台北之音\0\0"),
                   "6 聲道 | 44100 Hz | 96kbps", "台北之音"},
        HeaderCase{"StopsAtTheBlocksEnd", block("icy-br: 64\0\0icy-br: 96\0\0"), "立體聲 | 44100 Hz | 64kbps", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InfoText, WmaTags)
{
    // The rate stays text in bits per second until it is formatted, when 64000 becomes 64 kbps.
    const WmaTags tags = ParseWmaTags(block("Title=x\0Bitrate=64000\0WMFSDKVersion=9.00.00.2980\0\0"));
    EXPECT_EQ(tags.bitRate, QStringLiteral("64000"));
    EXPECT_EQ(tags.encoderVersion, QStringLiteral("9.00.00.2980"));
    EXPECT_EQ(WmaInfoText(tags, QStringLiteral("立體聲"), 44100), QStringLiteral("立體聲 44100Hz 64 kbps"));
}

// Bit rates no integer can hold count as none.
TEST(InfoText, WmaBitRatesThatDoNotFit)
{
    // 1e308 fits a double but no integer, and the last value has 30 digits. Unlike BitRateText,
    // this line shows a rate of 0 instead of leaving it out.
    for (const char* rate : {"1e308", "nan", "-inf", "128666666666666666666666660000"}) {
        WmaTags tags;
        tags.bitRate = QString::fromLatin1(rate);
        EXPECT_EQ(WmaInfoText(tags, QStringLiteral("立體聲"), 44100), QStringLiteral("立體聲 44100Hz 0 kbps")) << rate;
    }
}

TEST(NowPlaying, MessageFields)
{
    // The separator is a backslash followed by the digit 0, two plain characters and not a NUL.
    // The flag comes straight after one, which gives "\01". The format goes in as it is, with its
    // placeholders unfilled.
    EXPECT_EQ(NowPlayingMessage("1", "{1}{0}", "Song"), QStringLiteral("\\0Music\\01\\0{1}{0}\\0\\0Song\\0\\0\\0"));
    EXPECT_EQ(NowPlayingMessage("0", "{0} - {1}", QString()), QStringLiteral("\\0Music\\00\\0{0} - {1}\\0\\0\\0\\0\\0"));
}

}  // namespace
