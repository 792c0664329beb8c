#pragma once

#include "audio/library.h"

#include <QString>

#include <cstdint>

namespace sonelle::engine {

// The name of a channel type ("FLAC", "Apple iTunes M4A" …); "未知" for a type without
// a name.
QString formatNameOf(std::uint32_t channelType);

// "單音", "立體聲", or the count and " 聲道".
QString channelTextOf(int channels);

// The stream queries of the player, on the UI thread. Each returns 0 or an empty text
// for a stream the library does not know (handle 0 included).
QString FormatName(const audio::Library& library, std::uint32_t stream);
QString ChannelText(const audio::Library& library, std::uint32_t stream);
std::int32_t SampleRate(const audio::Library& library, std::uint32_t stream);
double PositionSeconds(const audio::Library& library, std::uint32_t stream);
double LengthSeconds(const audio::Library& library, std::uint32_t stream);

}  // namespace sonelle::engine
