#pragma once

#include "audio/library.h"

#include <functional>
#include <memory>
#include <string>

namespace sonelle::audio {

// An output for 44.1 kHz stereo float frames.
class Sink {
public:
    // Called on the sink's thread for every period (one thread at a time); fills
    // `frames` frames and returns whether any stream was in the mix (a device stays idle
    // only while it answers false). It must not block on I/O or allocate.
    using Pull = std::function<bool(float* out, long frames)>;

    virtual ~Sink() = default;
    // Starts pulling (real time). False when the output cannot run.
    virtual bool start(Pull pull) = 0;
    // Stops pulling; after it returns, `pull` is not called again.
    virtual void stop() = 0;
    // Manual clock: frames rendered by the owner, handed over in order.
    virtual void write(const float* /*frames*/, long /*count*/) {}
    // "sdl", "null" or "wav:PATH".
    virtual std::string name() const = 0;

    // Owner thread, after a stream entered the mix: an output idling for silence resumes
    // pulling at once. Returns without waiting for the device.
    virtual void wake() {}
    // Any thread.
    virtual OutputState state() const { return OutputState::Running; }
    // Test hook, owner thread: the device goes away as when it is unplugged; the sink
    // finds out the way it would then.
    virtual void simulateLoss() {}
};

// The sink that `spec` names ("sdl", "null", "wav:PATH"; empty is "sdl"); nullptr for an
// unknown name or a WAV file that cannot be created. `idlePauseMs`: see SdlSink.
std::unique_ptr<Sink> createSink(const std::string& spec, int idlePauseMs = 5000);

}  // namespace sonelle::audio
