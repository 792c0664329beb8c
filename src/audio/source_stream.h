#pragma once

#include "audio/decoder.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace sonelle::audio {

// A decode stream: one Decoder and what the library knows of it. It does not play by
// itself; a TempoStream takes it over and from then on reads it on its decode thread.
class SourceStream {
public:
    explicit SourceStream(std::unique_ptr<Decoder> decoder)
        : m_decoder(std::move(decoder)),
          m_format(m_decoder->format()),
          m_channelType(m_decoder->channelType()),
          m_length(m_decoder->lengthFrames()),
          m_seekable(m_decoder->seekable())
    {
    }

    // Before attached: the owner thread. After: the tempo stream's decode thread, except
    // the calls the Decoder contract allows from any thread (tags, interrupt).
    Decoder& decoder() { return *m_decoder; }
    const Decoder& decoder() const { return *m_decoder; }

    // Fixed at open; any thread.
    Decoder::Format format() const { return m_format; }
    std::uint32_t channelType() const { return m_channelType; }
    std::int64_t lengthFrames() const { return m_length; }
    int bytesPerFrame() const { return m_format.channels * 2; }
    bool seekable() const { return m_seekable; }

    // Frames decoded so far from the start of the audio: written by whoever reads the
    // decoder, read by the owner thread.
    std::atomic<std::int64_t> decodedFrames{0};
    // Set once by the owner thread when a tempo stream takes the source over.
    bool attached = false;

private:
    std::unique_ptr<Decoder> m_decoder;
    Decoder::Format m_format;
    std::uint32_t m_channelType;
    std::int64_t m_length;
    bool m_seekable;
};

}  // namespace sonelle::audio
