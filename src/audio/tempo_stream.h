#pragma once

#include "audio/library.h"
#include "audio/source_stream.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct SwrContext;
namespace soundtouch {
class SoundTouch;
}

namespace sonelle::audio {

class EffectChain;

// Counts the decode threads still running, so that their owner can wait for them, for a
// bounded time, before it goes (a thread stuck in a read leaves once the read gives up).
class DecodeThreads {
public:
    void enter();
    void leave();
    // True when none runs any more; waits at most `limit`.
    bool waitIdle(std::chrono::milliseconds limit);

private:
    std::mutex m_lock;
    std::condition_variable m_idle;
    int m_running = 0;  // guarded by m_lock
};

// A playable stream: a decode thread reads the source, converts it to 44.1 kHz stereo
// float (libswresample when the source differs) and pushes blocks into a
// single-producer single-consumer ring. The mixer, on the sink's thread, takes the
// blocks, runs tempo and pitch (SoundTouch, bypassed until they leave neutral) and the
// effect chain on them and applies pan and volume sample by sample: a change of any of
// them is heard one period after it is made, not after the ring.
//
// Threads: the owner thread (Library) calls the public methods; the decode thread runs
// decodeLoop(); the sink's thread calls mixInto() with the mixer lock held. Fields say
// which of them own them. The owner never waits for the decode thread: a seek and an end
// position are requests the decode thread takes between two reads, and a seek
// interrupts the read or seek in progress.
//
// Lifetime: the decode thread holds a reference to the stream from start() until it
// leaves, so a stream whose thread is stuck in a read is freed by that thread once the
// read gives up. Make it with std::make_shared and call shutdown() before letting go.
class TempoStream : public std::enable_shared_from_this<TempoStream> {
public:
    static constexpr int kBlockFrames = 1024;
    // The decode thread keeps kBlocks blocks ahead (0.37 s of source) at normal speed and
    // as much more as tempo and frequency make the mix take per second, up to
    // kRingBlocks (3 s at normal speed, what SoundTouch asks at once at +5000 %).
    static constexpr int kBlocks = 16;
    static constexpr int kRingBlocks = 128;
    static constexpr int kHistoryFrames = 2048;
    // The last frames taken from the ring, kept for the hand-over into and out of the
    // tempo stage (0.37 s).
    static constexpr int kRecentFrames = 1 << 14;

    // `threads` (optional) counts the decode thread while it runs.
    explicit TempoStream(std::shared_ptr<SourceStream> source, std::shared_ptr<DecodeThreads> threads = nullptr);
    ~TempoStream();
    TempoStream(const TempoStream&) = delete;
    TempoStream& operator=(const TempoStream&) = delete;

    const std::shared_ptr<SourceStream>& source() const { return m_source; }

    // Owner thread. The decode thread starts with the first start(), so that attributes,
    // a seek and an end set before the first play apply from the first sample.
    void start();
    // Owner thread: asks the decode thread to leave, interrupting the source's read, and
    // waits up to `wait` for it (a thread that is not stuck leaves in microseconds and is
    // joined). One still in a read then is let go: it frees the stream when it leaves.
    // kWaitForThread waits until it has left (the owner reads the source again after).
    static constexpr std::chrono::milliseconds kWaitForThread{-1};
    void shutdown(std::chrono::milliseconds wait);
    // Requests a seek; heardFrame() answers `frame` from now on until it is heard. False
    // only for a source that cannot seek at all. A seek the source then refuses ends the
    // stream there.
    bool seek(std::int64_t frame);
    void setEndFrame(std::int64_t frame);
    std::int64_t endFrame() const { return m_endFrameShown.load(); }
    // Mixer lock held: the effects run on this stream's frames as they are mixed.
    // Returns the chain they replace (to be let go of after the lock).
    std::shared_ptr<EffectChain> swapEffectChain(std::shared_ptr<EffectChain> chain);
    void setTempo(float percent) { m_tempoPercent.store(percent); }
    void setPitch(float semitones) { m_pitchSemitones.store(semitones); }
    void setFrequency(float hz) { m_frequency.store(hz); }
    float tempo() const { return m_tempoPercent.load(); }
    float pitch() const { return m_pitchSemitones.load(); }
    float frequency() const { return m_frequency.load(); }
    // The source frame being heard.
    std::int64_t heardFrame() const;
    // The mixer met the end of the current position (a seek makes it false at once).
    bool ended() const;
    // Copies the last kHistoryFrames mono frames that were heard, oldest first.
    void copyHistory(float* out) const;

    // Mix state, guarded by the mixer lock (owner thread and sink thread).
    enum class State { Stopped, Playing, Paused };
    struct Ramp {
        float value = 0.0f;
        float target = 0.0f;
        float step = 0.0f;
        long remaining = 0;  // output frames left in the slide
        // Read-back for queries on any thread, without the lock: value and remaining > 0
        // as of the last command or mixed period.
        std::atomic<float> shown{0.0f};
        std::atomic<bool> sliding{false};
        void set(float v) { value = target = v; remaining = 0; }
        void slide(float to, long frames);
        void publish()
        {
            shown.store(value, std::memory_order_relaxed);
            sliding.store(remaining > 0, std::memory_order_relaxed);
        }
        float next()
        {
            if (remaining > 0) {
                value += step;
                if (--remaining == 0)
                    value = target;
            }
            return value;
        }
    };
    State state = State::Stopped;
    Ramp volume;
    Ramp pan;
    bool flowing = false;  // gave a whole period since it entered the mix (underrun count)
    std::atomic<State> stateShown{State::Stopped};  // read-back of `state`, like Ramp::shown
    // Mixer lock held: publishes state, volume and pan for the queries. Called after every
    // command that changes them and after every mixed period.
    void publishMixState()
    {
        stateShown.store(state, std::memory_order_relaxed);
        volume.publish();
        pan.publish();
    }

    // Owner thread, mixer lock held, stream not in the mix: drops blocks of an older
    // generation, so that a seek made while paused refills the ring before play resumes.
    // (A block is never newer than m_generation: the decode thread stamps blocks with the
    // generation of the last seek it applied.)
    void dropStaleBlocks();

    // Sink thread, mixer lock held: adds up to `frames` frames into `out` (stereo) and
    // returns how many it added. With `wait` it waits for the decode thread instead of
    // coming back short (manual clock); without, a short return is an underrun.
    long mixInto(float* out, long frames, bool wait);

private:
    struct Block {
        std::array<float, kBlockFrames * 2> samples;
        double sourceStart = 0;  // source frame of the first sample
        double sourceStep = 1;   // source frames per output frame
        int frames = 0;
        std::uint32_t generation = 0;
        bool end = false;
    };

    // What the owner asked for since the decode thread last looked.
    struct Requests {
        std::optional<std::int64_t> seekFrame;
        std::uint32_t seekGeneration = 0;
        std::optional<std::int64_t> endFrame;
    };

    // Tempo, pitch and frequency as the stage applies them (clamped).
    struct Tuning {
        float tempo = 0, pitch = 0, rate = 1;
        bool neutral() const { return tempo == 0.0f && pitch == 0.0f && rate == 1.0f; }
        double speed() const { return (1.0 + tempo / 100.0) * rate; }  // source frames per output frame
        bool operator==(const Tuning&) const = default;
    };
    // What the sink thread found where it takes its next frames. Restart: a newer seek
    // generation came up and the mix started it afresh.
    enum class Take { Frames, Empty, End, Restart };

    void decodeLoop();
    // Sink thread: `frames` frames into the mix, with volume and pan, and into the
    // history when `record`.
    void addFrames(const float* src, float* dst, long frames, bool record);
    void applyRequests();             // decode thread
    bool produceBlock(Block& block);  // decode thread; false: nothing to publish
    void pump();                      // decode thread
    void convertToStereo(const float* in, long frames);
    Tuning tuning() const;  // any thread
    // Any thread: blocks the decode thread keeps ahead at the present tempo and frequency.
    int ringTarget() const;

    // Sink thread, mixer lock held. The frames the mix goes on with: those of m_recent
    // still to be replayed after the tempo stage was left, then the ring's. take() points
    // `at` to up to `want` of them (dry, not to be changed when replayed) and consume()
    // moves past `count` of those, keeping ring frames in m_recent. With `wait`, take()
    // waits for the decode thread rather than answer Empty.
    Take take(long want, bool wait, std::uint32_t& generation, const float*& at, long& got, bool& replayed);
    void consume(long count, bool replayed);
    // Gives the slot at m_read back to the decode thread.
    void releaseBlock();
    // The end block at m_read is heard: the stream ended.
    void finishAtEnd(std::uint32_t generation);
    // The source frame of the next frame take() gives.
    double inputSource() const { return m_feedSource - double(m_replay) * m_sourceStep; }
    // A new seek generation is heard: the stage, the effects and m_recent start afresh.
    void startGeneration(std::uint32_t generation);
    // The stage follows the attributes: entered, left (into m_handover and a replay of
    // m_recent) or retuned.
    void updateStage(bool wait, std::uint32_t& generation);
    void enterStage(const Tuning& tuning);
    void leaveStage(bool wait, std::uint32_t& generation);
    // Up to `want` frames of SoundTouch's output into `out`, fed from take() as far as it
    // needs; returns how many. `status` is Frames, or why fewer came: Empty (an
    // underrun), End (all of the stream is out), Restart.
    long pullStage(float* out, long want, bool wait, std::uint32_t& generation, Take& status);
    // Frames about to be heard: effects, then volume and pan into `out`.
    void hear(float* frames, float* out, long count, bool record);
    void publishHeard(std::uint32_t generation, double source);
    void reserveFifo(long count);
    void appendFifo(const float* frames, long count);
    void resetPipeline(std::int64_t frame);
    void wakeDecoder();
    void wakeReader();
    // Manual clock: waits until the ring holds half of ringTarget() blocks past `read`, or
    // the end, so that the mixer sleeps once a refill rather than once a block.
    void waitForRefill(std::uint64_t read);
    bool seekPending() const { return m_seekPending.load(std::memory_order_acquire); }

    std::shared_ptr<SourceStream> m_source;  // fixed
    const Decoder::Format m_sourceFormat;    // fixed
    const std::shared_ptr<DecodeThreads> m_threads;  // fixed

    // Owner thread writes; the sink thread (the stage) and the decode thread (ringTarget)
    // read.
    std::atomic<float> m_tempoPercent{0.0f};
    std::atomic<float> m_pitchSemitones{0.0f};
    std::atomic<float> m_frequency;

    // The mailbox: held for a few instructions by the owner to post and by the decode
    // thread to take, never across a read. The source's interrupt flag is only changed
    // under it, so that it is set exactly while a seek newer than the one being applied
    // waits here (or the stream quits).
    std::mutex m_requestLock;
    Requests m_requests;                   // guarded by m_requestLock
    std::atomic<bool> m_seekPending{false};  // a seek waits in m_requests

    // Decode thread only.
    SwrContext* m_swr = nullptr;
    std::vector<float> m_readBuffer;   // source frames, source layout
    std::vector<float> m_convBuffer;   // 44.1 kHz stereo
    std::vector<float> m_fifo;         // finished 44.1 kHz stereo frames
    long m_fifoFrames = 0;
    std::int64_t m_readFrame = 0;      // next source frame the decoder gives
    std::int64_t m_endFrame = -1;      // -1: the source's end
    double m_pipelineFrame = 0;        // source frame of the next frame leaving the pipeline
    bool m_drained = false;            // the source ended and the pipeline was flushed
    bool m_endPushed = false;
    std::uint32_t m_blockGeneration = 0;  // the generation of the last seek applied

    std::atomic<std::int64_t> m_endFrameShown{-1};  // m_endFrame as last asked, for the owner thread

    // The ring: the decode thread writes blocks and m_written; the sink thread reads
    // blocks and writes m_read. m_generation changes on every seek (owner thread); blocks
    // of an older generation are dropped by the reader.
    std::unique_ptr<std::array<Block, kRingBlocks>> m_ring;
    std::atomic<std::uint64_t> m_written{0};
    std::atomic<std::uint64_t> m_read{0};
    std::atomic<std::uint32_t> m_generation{0};
    std::atomic<std::uint32_t> m_wake{0};  // bumped to wake the decode thread
    // The mixer waiting for blocks (manual clock): the decode thread wakes it through the
    // condition once a refill or the end is there, or the stream quits.
    std::mutex m_refillLock;
    std::condition_variable m_refilled;
    std::atomic<bool> m_readerWaiting{false};
    std::atomic<bool> m_quit{false};
    // The generation whose end block the reader met, with bit 32 set; 0 for none.
    std::atomic<std::uint64_t> m_endedGeneration{0};

    // Sink thread: the block being read.
    int m_readOffset = 0;
    // Guarded by the mixer lock: the effects, and the seek generation the mix (effects,
    // tempo stage, m_recent) last ran in.
    std::shared_ptr<EffectChain> m_effects;
    std::uint32_t m_mixGeneration = 0;

    // Guarded by the mixer lock (sink thread). The last kRecentFrames frames taken from
    // the ring, dry, as a ring of m_recentCount frames ending at m_recentEnd; m_replay of
    // the newest are to be heard again before the ring's next (after the stage was left).
    // m_feedSource is the source frame of the ring's next frame.
    std::vector<float> m_recent;
    long m_recentEnd = 0;
    long m_recentCount = 0;
    long m_replay = 0;
    double m_feedSource = 0;
    const double m_sourceStep;  // source frames per ring frame; fixed

    // Guarded by the mixer lock (sink thread): tempo, pitch and frequency. While active,
    // what take() gives goes through SoundTouch. It is entered on the frames about to be
    // heard, fed first with the frames heard just before them (its first sequence copies
    // its input, so that is let go) so that the new tempo shows from the first frame. It
    // is left at once: the next kHandoverFrames of its output are cross-faded with the
    // frames it is playing (found in m_recent by the heard position), and the frames from
    // there up to the ring's are replayed, so the joint has neither a gap nor a jump.
    // Nothing here allocates in the mix; SoundTouch keeps its own buffers.
    struct Stage {
        std::unique_ptr<soundtouch::SoundTouch> soundTouch;
        bool active = false;
        bool flushed = false;  // the ring's end was met: SoundTouch holds the rest
        Tuning applied;
        double speed = 1;   // ring frames per output frame
        double heard = 0;   // source frame of the next output frame
        long discard = 0;   // output frames of the lead-in still to let go
        std::vector<float> out;  // SoundTouch's output, kBlockFrames
    };
    Stage m_stage;
    // The cross-fade out of the stage, heard before the replay.
    std::vector<float> m_handover;
    long m_handoverAt = 0;
    long m_handoverFrames = 0;
    // Heard position: generation in the top 16 bits, source frame below. Written by the
    // sink thread, read by the owner thread; m_seekFrame answers until the new generation
    // is heard.
    std::atomic<std::uint64_t> m_heard{0};
    std::atomic<std::int64_t> m_seekFrame{0};

    // What was heard, mono, for the spectrum. Both threads only try the lock, so neither
    // waits for the other: the sink thread skips recording a period while the owner
    // copies, and the owner answers its last copy while a period is being mixed.
    mutable std::mutex m_historyLock;
    mutable std::array<float, kHistoryFrames> m_historyCopy{};  // owner thread
    std::array<float, kHistoryFrames> m_history{};
    int m_historyAt = 0;

    bool m_shutDown = false;  // owner thread
    std::mutex m_leftLock;
    std::condition_variable m_leftChanged;
    bool m_left = false;  // guarded by m_leftLock: the decode thread is out of decodeLoop()
    std::thread m_thread;  // owner thread: started by start(), then joined or detached by shutdown()
};

}  // namespace sonelle::audio
