#pragma once

// A decoder of a computed signal, for tests and benchmarks that play through the real
// pipeline: 44.1 kHz stereo, the same in both channels, seekable to any frame.

#include "audio/decoder.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace sonelle::testing {

class SynthDecoder final : public audio::Decoder {
public:
    // `sample` gives the sample of a source frame; it runs on the decode thread.
    SynthDecoder(std::int64_t frames, std::function<float(std::int64_t)> sample)
        : m_frames(frames), m_sample(std::move(sample))
    {
    }
    Format format() const override { return {44100, 2}; }
    std::uint32_t channelType() const override { return audio::ctype::kWavePcm; }
    long read(float* out, long frames) override
    {
        const long count = long(std::clamp<std::int64_t>(m_frames - m_at, 0, frames));
        for (long i = 0; i < count; ++i)
            out[2 * i] = out[2 * i + 1] = m_sample(m_at + i);
        m_at += count;
        return count;
    }
    bool seek(std::int64_t frame) override
    {
        m_at = std::clamp<std::int64_t>(frame, 0, m_frames);
        return true;
    }
    std::int64_t lengthFrames() const override { return m_frames; }
    std::optional<std::string> tags(audio::TagKind) const override { return std::nullopt; }

private:
    const std::int64_t m_frames;
    const std::function<float(std::int64_t)> m_sample;
    std::int64_t m_at = 0;  // decode thread
};

}  // namespace sonelle::testing
