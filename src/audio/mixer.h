#pragma once

#include <array>
#include <mutex>

namespace sonelle::audio {

class TempoStream;

// Adds the playing tempo streams into the output, on the sink's thread. The lock is held
// for one mix (microseconds) and by the owner thread for single field updates (play,
// pause, attributes, slides), never across I/O; the mix allocates nothing.
class Mixer {
public:
    static constexpr int kMaxPlaying = 64;

    // Owner thread: hold it while touching a stream's mix state (TempoStream::state,
    // volume, pan) or calling add/remove.
    std::unique_lock<std::mutex> lock() { return std::unique_lock(m_lock); }

    // Lock held. False when kMaxPlaying streams already play.
    bool add(TempoStream* stream);
    void remove(TempoStream* stream);

    // Sink thread (or the owner with a manual clock): writes `frames` stereo frames.
    // Returns the most frames any stream gave; streams that ended leave the mix.
    long mix(float* out, long frames, bool wait);

private:
    std::mutex m_lock;
    std::array<TempoStream*, kMaxPlaying> m_playing{};  // guarded by m_lock
    int m_count = 0;                                     // guarded by m_lock
};

}  // namespace sonelle::audio
