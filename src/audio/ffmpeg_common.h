#pragma once

// Helpers shared by the FFmpeg-based decoders (files and network streams).

#include <cstdint>
#include <string>

struct AVCodecParameters;
struct AVDictionary;
struct AVFormatContext;
struct AVFrame;

namespace sonelle::audio {

// The channel type of an audio stream (ctype::…); 0 for a codec outside the table.
std::uint32_t channelTypeOf(const AVFormatContext* fc, const AVCodecParameters* par);

// "KEY=value\0" for every entry, then `extra`, then the closing "\0".
std::string joinMetadata(const AVDictionary* dict, std::string extra = {});

// Converts `count` frames of a decoded frame, from frame `from` on, to interleaved float.
// False for a sample format it does not know.
bool convert(const AVFrame* frame, int channels, long from, long count, float* out);

}  // namespace sonelle::audio
