#pragma once

#include "audio/sink.h"

#include <cstdint>

namespace sonelle::audio {

// The system's sound device through SDL2 (PipeWire, PulseAudio or ALSA), 44.1 kHz
// stereo float, 1,024-frame periods. SDL's audio thread calls the pull function.
class SdlSink final : public Sink {
public:
    SdlSink() = default;
    ~SdlSink() override;
    bool start(Pull pull) override;
    void stop() override;
    std::string name() const override { return "sdl"; }

private:
    static void callback(void* self, std::uint8_t* stream, int bytes);
    Pull m_pull;               // set before the device starts; read by SDL's thread
    std::uint32_t m_device = 0;  // owner thread
    bool m_subsystem = false;
};

}  // namespace sonelle::audio
