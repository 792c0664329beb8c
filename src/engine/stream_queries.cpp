/*
 * Answers what is shown about a stream: format name, channel text, sample rate, length and
 * position. Each query asks the library afresh and keeps nothing between calls. The texts take the
 * channel info through formatNameOf and channelTextOf, while the two times pass through
 * bytesToSeconds, which turns negative answers into 0.
 */
#include "engine/stream_queries.h"

#include <cmath>
#include <utility>

namespace sonelle::engine {
namespace {

double bytesToSeconds(const audio::Library& library, std::uint32_t stream, std::int64_t bytes)
{
    // A negative byte count is never handed to the library for conversion.
    if (bytes < 0)
        return 0.0;
    const double seconds = library.channelBytes2Seconds(stream, bytes);
    return seconds < 0 ? 0.0 : seconds;
}

}  // namespace

QString formatNameOf(std::uint32_t channelType)
{
    static const std::pair<std::uint32_t, const char16_t*> kNames[] = {
        {0x10002, u"Vorbis"},   {0x10003, u"MP1"},         {0x10004, u"MP2"},
        {0x10005, u"MP3"},      {0x10006, u"AIFF"},        {0x10200, u"CD Audio"},
        {0x10300, u"WMA"},      {0x10500, u"WavPack"},     {0x10600, u"OptimFROG"},
        {0x10700, u"Monkey's"}, {0x10900, u"FLAC"},        {0x10901, u"FLAC/Vorbis"},
        {0x10A00, u"Musepack"}, {0x10B00, u"AAC"},         {0x10B01, u"AAC/MP4"},
        {0x10C00, u"Speex"},    {0x10D00, u"MIDI"},        {0x10E00, u"Apple iTunes M4A"},
        {0x10F00, u"TTA"},      {0x11000, u"AC-3"},        {0x40000, u"Wave"},
        {0x50001, u"Wave PCM"}, {0x50003, u"Wave FLOAT"},
    };
    // The match is exact: 0x10005 gives MP3, while 0x10007 is not in the table and gets the
    // fallback text.
    for (const auto& [type, name] : kNames) {
        if (type == channelType)
            return QString::fromUtf16(name);
    }
    return QStringLiteral("未知");
}

QString channelTextOf(int channels)
{
    switch (channels) {
    case 1:
        return QStringLiteral("單音");
    case 2:
        return QStringLiteral("立體聲");
    default:
        return QString::number(channels) + QStringLiteral(" 聲道");
    }
}

QString FormatName(const audio::Library& library, std::uint32_t stream)
{
    const auto info = library.channelGetInfo(stream);
    // No info gives an empty text, unlike a known stream of an unnamed type, which gets the
    // fallback name.
    return info ? formatNameOf(info->channelType) : QString();
}

QString ChannelText(const audio::Library& library, std::uint32_t stream)
{
    const auto info = library.channelGetInfo(stream);
    return info ? channelTextOf(info->channels) : QString();
}

std::int32_t SampleRate(const audio::Library& library, std::uint32_t stream)
{
    const auto rate = library.channelGetAttribute(stream, audio::Attribute::Frequency);
    // lround has no defined result for NaN or infinity, so those end as 0 first.
    if (!rate || !std::isfinite(*rate))
        return 0;
    // Rounds to the nearest whole rate: 44099.6 becomes 44100, where a plain cast would give
    // 44099.
    return static_cast<std::int32_t>(std::lround(*rate));
}

double PositionSeconds(const audio::Library& library, std::uint32_t stream)
{
    return bytesToSeconds(library, stream, library.channelGetPosition(stream));
}

double LengthSeconds(const audio::Library& library, std::uint32_t stream)
{
    return bytesToSeconds(library, stream, library.channelGetLength(stream));
}

}  // namespace sonelle::engine
