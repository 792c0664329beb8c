#pragma once

#include "audio/decoder.h"

#include <memory>
#include <string>

namespace sonelle::audio {

// The built-in decoder on FFmpeg: MP1, MP2, MP3, Ogg Vorbis, WAV, AIFF, FLAC and WMA.
// MP3 lengths are exact (the LAME tag's encoder delay and padding); seeks are
// sample-exact (seek before the target, decode, drop up to it).
class FfmpegDecoder final : public Decoder {
public:
    // nullptr when the path is no regular file, cannot be opened or holds none of the
    // built-in formats.
    static std::unique_ptr<FfmpegDecoder> open(const std::string& path);
    ~FfmpegDecoder() override;

    Format format() const override;
    std::uint32_t channelType() const override;
    long read(float* out, long frames) override;
    bool seek(std::int64_t frame) override;
    std::int64_t lengthFrames() const override;
    std::optional<std::string> tags(TagKind kind) const override;
    std::int64_t fileSize() const override;
    void interrupt(bool on) override;

private:
    struct State;
    explicit FfmpegDecoder(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

}  // namespace sonelle::audio
