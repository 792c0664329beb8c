#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace sonelle::engine {

// What the stream queries ask of the audio library, one call each. All calls come from
// the UI thread and fail softly (nullopt, -1) for a zero, freed or unknown handle.
class StreamSource {
public:
    virtual ~StreamSource() = default;

    struct ChannelInfo {
        int channels = 0;
        std::uint32_t channelType = 0;
    };
    virtual std::optional<ChannelInfo> channelGetInfo(std::uint32_t stream) const = 0;
    // The sample-rate attribute, Hz.
    virtual std::optional<float> channelGetSampleRate(std::uint32_t stream) const = 0;
    // Position and length in 16-bit PCM bytes at the stream's own format; -1 on failure.
    virtual std::int64_t channelGetPosition(std::uint32_t stream) const = 0;
    virtual std::int64_t channelGetLength(std::uint32_t stream) const = 0;
    virtual double channelBytes2Seconds(std::uint32_t stream, std::int64_t bytes) const = 0;
};

// The name of a channel type ("FLAC", "Apple iTunes M4A" …); "未知" for a type without
// a name.
QString formatNameOf(std::uint32_t channelType);

// "單音", "立體聲", or the count and " 聲道".
QString channelTextOf(int channels);

// The stream queries of the player. Each returns 0 or an empty text for a stream the
// library does not know (handle 0 included).
QString FormatName(const StreamSource& library, std::uint32_t stream);
QString ChannelText(const StreamSource& library, std::uint32_t stream);
std::int32_t SampleRate(const StreamSource& library, std::uint32_t stream);
double PositionSeconds(const StreamSource& library, std::uint32_t stream);
double LengthSeconds(const StreamSource& library, std::uint32_t stream);

}  // namespace sonelle::engine
