#pragma once

#include "audio/decoder.h"
#include "audio/network_config.h"

#include <atomic>
#include <memory>
#include <string>

namespace sonelle::audio {

// An internet stream (http, https, mms) decoded with FFmpeg. open() connects, follows a
// playlist address to its first stream and probes the format, all within the time-out;
// then a thread of its own reads the network, decodes and keeps up to the buffer length
// of audio in a ring that read() takes from. Every network wait is bounded by the
// time-out through an interrupt deadline, and a stream that stops sending (or sends
// nothing playable) for that long ends: read() returns 0 and the socket is closed.
//
// Tags: ICY headers (4) and HTTP headers (3) as header blocks, the metadata text
// StreamTitle='…'; (5) and the Ogg comments of the current chained link (2), the last two
// updated while the stream plays.
class NetworkDecoder final : public Decoder {
public:
    // nullptr when the address cannot be opened within the time-out, or holds no audio.
    // Any thread. With `cancel`, the open runs on a thread of its own while the caller
    // watches *cancel (every 10 ms); once it turns true, open() returns nullptr at once
    // and the abandoned attempt stops at its next network wait (FFmpeg checks every
    // 100 ms) and frees itself. *cancel need only live until open() returns.
    static std::unique_ptr<NetworkDecoder> open(const std::string& address, const NetworkConfig& config,
                                                const std::atomic<bool>* cancel = nullptr);
    ~NetworkDecoder() override;

    // Any thread: stops the network thread and wakes a waiting read(), which returns 0.
    void abort();
    // interrupt(true) is abort(); a network stream cannot resume.
    void interrupt(bool on) override;
    bool seekable() const override { return false; }

    Format format() const override;
    std::uint32_t channelType() const override;
    long read(float* out, long frames) override;
    bool seek(std::int64_t frame) override;
    std::int64_t lengthFrames() const override { return -1; }
    std::optional<std::string> tags(TagKind kind) const override;

private:
    struct State;
    explicit NetworkDecoder(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

}  // namespace sonelle::audio
