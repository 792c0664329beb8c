#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace sonelle::audio {

class TempoStream;

// Adds the playing tempo streams into the output, on the sink's thread. The lock is held
// for one mix (microseconds) and by the owner thread for commands (play, pause,
// attributes, slides: single field updates), never across I/O; the mix allocates nothing.
// Queries never take it: they read the copies the streams publish (TempoStream::
// publishMixState) and the counters below.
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

    // Any thread: the streams in the mix as of the last command or mix.
    int playingCount() const { return m_countShown.load(std::memory_order_relaxed); }
    // Any thread: periods in which a stream in the mix gave fewer frames than asked
    // without having ended, counted once it had given a whole period since it entered
    // the mix (the first period after play waits for the decode thread's first block).
    std::uint64_t underruns() const { return m_underruns.load(std::memory_order_relaxed); }

private:
    std::mutex m_lock;
    std::array<TempoStream*, kMaxPlaying> m_playing{};  // guarded by m_lock
    int m_count = 0;                                     // guarded by m_lock
    std::atomic<int> m_countShown{0};                    // m_count, for any thread
    std::atomic<std::uint64_t> m_underruns{0};           // written with m_lock held
};

}  // namespace sonelle::audio
