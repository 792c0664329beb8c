#pragma once

#include <functional>
#include <memory>
#include <string>

namespace sonelle::audio {

// An output for 44.1 kHz stereo float frames.
class Sink {
public:
    // Called on the sink's own thread for every period; fills `frames` frames. It must
    // not block on I/O or allocate.
    using Pull = std::function<void(float* out, long frames)>;

    virtual ~Sink() = default;
    // Starts pulling (real time). False when the output cannot run.
    virtual bool start(Pull pull) = 0;
    // Stops pulling; after it returns, `pull` is not called again.
    virtual void stop() = 0;
    // Manual clock: frames rendered by the owner, handed over in order.
    virtual void write(const float* /*frames*/, long /*count*/) {}
    // "sdl", "null" or "wav:PATH".
    virtual std::string name() const = 0;
};

// The sink that `spec` names ("sdl", "null", "wav:PATH"; empty is "sdl"); nullptr for an
// unknown name or a WAV file that cannot be created.
std::unique_ptr<Sink> createSink(const std::string& spec);

}  // namespace sonelle::audio
