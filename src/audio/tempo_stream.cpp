#include "audio/tempo_stream.h"

#include "audio/denormals.h"
#include "audio/effect_chain.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <SoundTouch.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace sonelle::audio {
namespace {

constexpr long kReadFrames = 1024;
constexpr long kHandoverFrames = 441;  // 10 ms cross-fade from SoundTouch back to the bypass
constexpr long kFeedFrames = 256;      // the stage is fed in runs of this, as far as its output needs
constexpr std::uint64_t kFrameMask = (std::uint64_t(1) << 48) - 1;

std::uint64_t packHeard(std::uint32_t generation, double frame)
{
    const auto f = std::uint64_t(std::max<double>(0.0, frame + 0.5)) & kFrameMask;
    return (std::uint64_t(generation & 0xFFFF) << 48) | f;
}

}  // namespace

void TempoStream::Ramp::slide(float to, long frames)
{
    if (frames <= 0) {
        set(to);
        return;
    }
    target = to;
    remaining = frames;
    step = (to - value) / float(frames);
}

void DecodeThreads::enter()
{
    const std::lock_guard lock(m_lock);
    ++m_running;
}

void DecodeThreads::leave()
{
    const std::lock_guard lock(m_lock);
    if (--m_running == 0)
        m_idle.notify_all();
}

bool DecodeThreads::waitIdle(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_lock);
    return m_idle.wait_for(lock, limit, [this] { return m_running == 0; });
}

TempoStream::TempoStream(std::shared_ptr<SourceStream> source, std::shared_ptr<DecodeThreads> threads)
    : m_source(std::move(source)),
      m_sourceFormat(m_source->format()),
      m_threads(std::move(threads)),
      m_frequency(float(m_sourceFormat.sampleRate)),
      m_ring(std::make_unique<std::array<Block, kRingBlocks>>()),
      m_sourceStep(double(m_sourceFormat.sampleRate) / kOutputRate)
{
    m_readBuffer.resize(std::size_t(kReadFrames) * m_sourceFormat.channels);
    m_fifo.resize(std::size_t(kBlockFrames) * 4 * 2);
    if (m_sourceFormat.sampleRate != kOutputRate || m_sourceFormat.channels > 2) {
        AVChannelLayout in{};
        av_channel_layout_default(&in, m_sourceFormat.channels);
        AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
        if (swr_alloc_set_opts2(&m_swr, &out, AV_SAMPLE_FMT_FLT, kOutputRate, &in, AV_SAMPLE_FMT_FLT,
                                m_sourceFormat.sampleRate, 0, nullptr) < 0
            || swr_init(m_swr) < 0) {
            swr_free(&m_swr);
        }
        av_channel_layout_uninit(&in);
    }
    m_stage.soundTouch = std::make_unique<soundtouch::SoundTouch>();
    m_stage.soundTouch->setSampleRate(kOutputRate);
    m_stage.soundTouch->setChannels(kOutputChannels);
    m_stage.out.resize(std::size_t(kBlockFrames) * 2);
    m_recent.resize(std::size_t(kRecentFrames) * 2);
    m_handover.resize(std::size_t(kHandoverFrames) * 2);
    m_readFrame = m_source->decodedFrames.load();
    m_pipelineFrame = double(m_readFrame);
    m_feedSource = m_stage.heard = double(m_readFrame);
    m_seekFrame.store(m_readFrame);
    m_heard.store(packHeard(0, double(m_readFrame)));
}

TempoStream::~TempoStream()
{
    // Runs on the owner thread (never started, or joined) or on the decode thread itself
    // as it leaves (shutdown() detached it first).
    if (m_thread.joinable())
        m_thread.detach();
    swr_free(&m_swr);
}

void TempoStream::wakeDecoder()
{
    m_wake.fetch_add(1, std::memory_order_release);
    m_wake.notify_one();
}

void TempoStream::wakeReader()
{
    { const std::lock_guard lock(m_refillLock); }
    m_refilled.notify_all();
}

void TempoStream::waitForRefill(std::uint64_t read)
{
    // Sequentially consistent with the decode thread's publishing: either it sees
    // m_readerWaiting set, or this sees its block.
    std::unique_lock lock(m_refillLock);
    m_readerWaiting.store(true);
    m_refilled.wait(lock, [&] {
        const std::uint64_t written = m_written.load();
        return m_quit.load() || written - read >= std::uint64_t(ringTarget() / 2)
               || (written != read && (*m_ring)[(written - 1) % kRingBlocks].end);
    });
    m_readerWaiting.store(false);
}

void TempoStream::start()
{
    if (m_thread.joinable() || m_shutDown)
        return;
    if (m_threads)
        m_threads->enter();
    m_thread = std::thread([self = shared_from_this()]() mutable {
        self->decodeLoop();
        {
            const std::lock_guard lock(self->m_leftLock);
            self->m_left = true;
            self->m_leftChanged.notify_all();
        }
        const std::shared_ptr<DecodeThreads> threads = self->m_threads;
        self.reset();  // the last reference of a freed stream: it goes here, off the owner thread
        if (threads)
            threads->leave();
    });
}

void TempoStream::shutdown(std::chrono::milliseconds wait)
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    {
        const std::lock_guard lock(m_requestLock);
        m_quit.store(true);
        m_source->decoder().interrupt(true);
    }
    wakeDecoder();
    wakeReader();
    if (!m_thread.joinable())
        return;
    if (wait == kWaitForThread) {
        m_thread.join();
        m_source->decoder().interrupt(false);  // the owner reads the source again
        return;
    }
    bool left;
    {
        std::unique_lock lock(m_leftLock);
        left = m_leftChanged.wait_for(lock, wait, [this] { return m_left; });
    }
    if (left)
        m_thread.join();  // it is past its last use of the stream: a moment
    else
        m_thread.detach();
}

void TempoStream::decodeLoop()
{
    flushDenormals();
    while (!m_quit.load()) {
        const std::uint32_t wake = m_wake.load(std::memory_order_acquire);
        applyRequests();
        bool busy = false;
        const int target = ringTarget();
        if (!m_endPushed && !m_quit.load()
            && m_written.load(std::memory_order_relaxed) - m_read.load(std::memory_order_acquire) < std::uint64_t(target)) {
            Block& block = (*m_ring)[m_written.load(std::memory_order_relaxed) % kRingBlocks];
            if (produceBlock(block)) {
                const std::uint64_t written = m_written.fetch_add(1) + 1;
                if (m_readerWaiting.load() && (block.end || written - m_read.load() >= std::uint64_t(target / 2)))
                    wakeReader();
            }
            busy = true;  // made a block, or left one for a request: look again at once
        }
        if (!busy)
            m_wake.wait(wake, std::memory_order_acquire);
    }
}

void TempoStream::applyRequests()
{
    Requests requests;
    {
        const std::lock_guard lock(m_requestLock);
        requests = std::exchange(m_requests, Requests{});
        if (requests.seekFrame) {
            m_seekPending.store(false, std::memory_order_release);
            if (!m_quit.load())
                m_source->decoder().interrupt(false);
        }
    }
    if (requests.endFrame)
        m_endFrame = *requests.endFrame;
    if (!requests.seekFrame)
        return;
    const std::int64_t frame = *requests.seekFrame;
    m_blockGeneration = requests.seekGeneration;
    const bool moved = m_source->decoder().seek(frame);
    if (!moved && (seekPending() || m_quit.load()))
        return;  // interrupted for a newer seek (taken next) or for the end of the stream
    if (moved)
        m_source->decodedFrames.store(frame);
    resetPipeline(frame);
    if (!moved)
        m_drained = true;  // a position the source refuses ends the stream there
}

bool TempoStream::produceBlock(Block& block)
{
    block.generation = m_blockGeneration;
    while (m_fifoFrames < kBlockFrames && !m_drained) {
        if (seekPending() || m_quit.load())
            return false;  // what is made so far belongs to the old position
        pump();
    }
    if (seekPending() || m_quit.load())
        return false;
    if (m_fifoFrames == 0) {
        block.end = true;
        block.frames = 0;
        block.sourceStart = m_pipelineFrame;
        m_endPushed = true;
        return true;
    }
    const int n = int(std::min<long>(m_fifoFrames, kBlockFrames));
    std::memcpy(block.samples.data(), m_fifo.data(), sizeof(float) * 2 * n);
    m_fifoFrames -= n;
    std::memmove(m_fifo.data(), m_fifo.data() + 2 * n, sizeof(float) * 2 * m_fifoFrames);
    const double step = double(m_sourceFormat.sampleRate) / kOutputRate;
    block.end = false;
    block.frames = n;
    block.sourceStart = m_pipelineFrame;
    block.sourceStep = step;
    m_pipelineFrame += n * step;
    return true;
}

void TempoStream::reserveFifo(long count)
{
    const std::size_t need = std::size_t(m_fifoFrames + count) * 2;
    if (m_fifo.size() < need)
        m_fifo.resize(need * 2);
}

void TempoStream::appendFifo(const float* frames, long count)
{
    if (count <= 0)
        return;
    reserveFifo(count);
    std::memcpy(m_fifo.data() + m_fifoFrames * 2, frames, sizeof(float) * 2 * count);
    m_fifoFrames += count;
}

void TempoStream::pump()
{
    long want = kReadFrames;
    if (m_endFrame >= 0)
        want = long(std::clamp<std::int64_t>(m_endFrame - m_readFrame, 0, want));
    if (!m_swr && m_sourceFormat.channels == 2) {
        // Stereo at the output rate: decoded straight into the FIFO.
        reserveFifo(want);
        const long got = want > 0 ? m_source->decoder().read(m_fifo.data() + 2 * m_fifoFrames, want) : 0;
        if (got > 0) {
            m_fifoFrames += got;
            m_readFrame += got;
            m_source->decodedFrames.store(m_readFrame);
        } else {
            m_drained = true;
        }
        return;
    }
    const long got = want > 0 ? m_source->decoder().read(m_readBuffer.data(), want) : 0;
    m_convBuffer.clear();
    if (got > 0) {
        m_readFrame += got;
        m_source->decodedFrames.store(m_readFrame);
        convertToStereo(m_readBuffer.data(), got);
    } else if (m_swr) {
        convertToStereo(nullptr, 0);  // drains the resampler
    }
    appendFifo(m_convBuffer.data(), long(m_convBuffer.size() / 2));
    if (got <= 0)
        m_drained = true;
}

void TempoStream::convertToStereo(const float* in, long frames)
{
    if (m_swr) {
        const int capacity = swr_get_out_samples(m_swr, int(frames));
        if (capacity <= 0)
            return;
        m_convBuffer.resize(std::size_t(capacity) * 2);
        auto* outPtr = reinterpret_cast<std::uint8_t*>(m_convBuffer.data());
        const auto* inPtr = reinterpret_cast<const std::uint8_t*>(in);
        const int made = swr_convert(m_swr, &outPtr, capacity, in ? &inPtr : nullptr, int(frames));
        m_convBuffer.resize(std::size_t(std::max(0, made)) * 2);
        return;
    }
    m_convBuffer.resize(std::size_t(frames) * 2);
    if (m_sourceFormat.channels == 2) {
        std::memcpy(m_convBuffer.data(), in, sizeof(float) * 2 * frames);
    } else {
        for (long i = 0; i < frames; ++i)
            m_convBuffer[2 * i] = m_convBuffer[2 * i + 1] = in[i];
    }
}

void TempoStream::resetPipeline(std::int64_t frame)
{
    if (m_swr) {
        swr_close(m_swr);
        swr_init(m_swr);
    }
    m_fifoFrames = 0;
    m_readFrame = frame;
    m_pipelineFrame = double(frame);
    m_drained = false;
    m_endPushed = false;
}

bool TempoStream::seek(std::int64_t frame)
{
    if (!m_source->seekable())
        return false;
    {
        const std::lock_guard lock(m_requestLock);
        m_seekFrame.store(frame);
        const std::uint32_t generation = m_generation.load(std::memory_order_relaxed) + 1;
        m_requests.seekFrame = frame;
        m_requests.seekGeneration = generation;
        m_seekPending.store(true, std::memory_order_release);
        m_generation.store(generation, std::memory_order_release);
        // Whatever the decode thread reads or seeks now is for a position left behind.
        m_source->decoder().interrupt(true);
    }
    wakeDecoder();
    return true;
}

void TempoStream::setEndFrame(std::int64_t frame)
{
    {
        const std::lock_guard lock(m_requestLock);
        m_requests.endFrame = frame;
        m_endFrameShown.store(frame);
    }
    wakeDecoder();
}

std::shared_ptr<EffectChain> TempoStream::swapEffectChain(std::shared_ptr<EffectChain> chain)
{
    return std::exchange(m_effects, std::move(chain));
}

bool TempoStream::ended() const
{
    const std::uint64_t ended = m_endedGeneration.load(std::memory_order_acquire);
    return ended == ((std::uint64_t(1) << 32) | m_generation.load(std::memory_order_acquire));
}

std::int64_t TempoStream::heardFrame() const
{
    const std::uint64_t heard = m_heard.load(std::memory_order_acquire);
    const std::uint32_t generation = m_generation.load(std::memory_order_acquire) & 0xFFFF;
    if ((heard >> 48) != generation)
        return m_seekFrame.load();
    return std::int64_t(heard & kFrameMask);
}

void TempoStream::copyHistory(float* out) const
{
    if (const std::unique_lock lock(m_historyLock, std::try_to_lock); lock.owns_lock()) {
        for (int i = 0; i < kHistoryFrames; ++i)
            m_historyCopy[i] = m_history[(m_historyAt + i) % kHistoryFrames];
    }
    std::copy(m_historyCopy.begin(), m_historyCopy.end(), out);
}

void TempoStream::dropStaleBlocks()
{
    const std::uint32_t generation = m_generation.load(std::memory_order_acquire);
    bool dropped = false;
    while (m_read.load(std::memory_order_relaxed) != m_written.load(std::memory_order_acquire)) {
        const Block& block = (*m_ring)[m_read.load(std::memory_order_relaxed) % kRingBlocks];
        if (std::int32_t(block.generation - generation) >= 0)
            break;
        m_readOffset = 0;
        m_read.fetch_add(1, std::memory_order_release);
        dropped = true;
    }
    if (dropped)
        wakeDecoder();
}

void TempoStream::addFrames(const float* src, float* dst, long frames, bool record)
{
    static_assert((kHistoryFrames & (kHistoryFrames - 1)) == 0);
    constexpr int kHistoryMask = kHistoryFrames - 1;
    if (volume.remaining > 0 || pan.remaining > 0) {
        for (long i = 0; i < frames; ++i) {
            const float v = volume.next();
            const float p = pan.next();
            const float left = src[2 * i] * v * (p > 0.0f ? 1.0f - p : 1.0f);
            const float right = src[2 * i + 1] * v * (p < 0.0f ? 1.0f + p : 1.0f);
            dst[2 * i] += left;
            dst[2 * i + 1] += right;
            if (record) {
                m_history[m_historyAt] = 0.5f * (left + right);
                m_historyAt = (m_historyAt + 1) & kHistoryMask;
            }
        }
        return;
    }
    // Volume and pan hold still: the same products with the gains worked out once, in
    // runs that end where the history wraps, so that the loops vectorise.
    const float v = volume.value;
    const float p = pan.value;
    const float leftGain = p > 0.0f ? 1.0f - p : 1.0f;
    const float rightGain = p < 0.0f ? 1.0f + p : 1.0f;
    while (frames > 0) {
        const long run = record ? std::min<long>(frames, kHistoryFrames - m_historyAt) : frames;
        float* history = m_history.data() + m_historyAt;
        for (long i = 0; i < run; ++i) {
            const float left = src[2 * i] * v * leftGain;
            const float right = src[2 * i + 1] * v * rightGain;
            dst[2 * i] += left;
            dst[2 * i + 1] += right;
            if (record)
                history[i] = 0.5f * (left + right);
        }
        if (record)
            m_historyAt = int((m_historyAt + run) & kHistoryMask);
        src += 2 * run;
        dst += 2 * run;
        frames -= run;
    }
}

TempoStream::Tuning TempoStream::tuning() const
{
    Tuning t;
    t.tempo = std::clamp(m_tempoPercent.load(std::memory_order_relaxed), -95.0f, 5000.0f);
    t.pitch = std::clamp(m_pitchSemitones.load(std::memory_order_relaxed), -60.0f, 60.0f);
    t.rate = std::clamp(m_frequency.load(std::memory_order_relaxed) / float(m_sourceFormat.sampleRate), 0.05f, 50.0f);
    return t;
}

int TempoStream::ringTarget() const
{
    const double speed = tuning().speed();
    if (speed <= 1.0)
        return kBlocks;
    return int(std::min<double>(kRingBlocks, std::ceil(kBlocks * speed)));
}

void TempoStream::releaseBlock()
{
    m_readOffset = 0;
    const std::uint64_t read = m_read.fetch_add(1, std::memory_order_release) + 1;
    // The decode thread, asleep on a full ring, is woken once half of it is free, so that
    // it makes blocks in runs rather than one per period.
    if (m_written.load(std::memory_order_acquire) - read <= std::uint64_t(ringTarget() / 2))
        wakeDecoder();
}

void TempoStream::startGeneration(std::uint32_t generation)
{
    m_mixGeneration = generation;
    m_stage.soundTouch->clear();
    m_stage.active = false;
    m_stage.flushed = false;
    m_stage.discard = 0;
    m_recentCount = 0;
    m_replay = 0;
    m_handoverAt = m_handoverFrames = 0;
    if (m_effects)
        m_effects->reset();  // a seek starts them from silence
}

TempoStream::Take TempoStream::take(long want, bool wait, std::uint32_t& generation, const float*& at, long& got,
                                    bool& replayed)
{
    replayed = m_replay > 0;
    if (replayed) {
        const long start = (m_recentEnd - m_replay) & (kRecentFrames - 1);
        got = std::min({want, m_replay, kRecentFrames - start});
        at = m_recent.data() + 2 * start;
        return Take::Frames;
    }
    for (;;) {
        const std::uint64_t read = m_read.load(std::memory_order_relaxed);
        const std::uint64_t written = m_written.load(std::memory_order_acquire);
        if (read == written) {
            if (!wait || m_quit.load())
                return Take::Empty;
            waitForRefill(read);
            continue;
        }
        Block& block = (*m_ring)[read % kRingBlocks];
        const std::uint32_t blockGeneration = block.generation;
        // A seek made since this mix began: its blocks are heard from here on.
        if (std::int32_t(blockGeneration - generation) > 0) {
            generation = m_generation.load(std::memory_order_acquire);
            startGeneration(generation);
            return Take::Restart;
        }
        if (blockGeneration != generation || (!block.end && m_readOffset >= block.frames)) {
            releaseBlock();  // a position left behind, or a block read to its end
            continue;
        }
        if (block.end)
            return Take::End;
        m_feedSource = block.sourceStart + m_readOffset * block.sourceStep;
        if (m_recentCount == 0 && m_stage.active)
            m_stage.heard = m_feedSource;  // the stage was entered before the first block of a seek
        got = std::min<long>(want, block.frames - m_readOffset);
        at = block.samples.data() + 2 * m_readOffset;
        return Take::Frames;
    }
}

void TempoStream::consume(long count, bool replayed)
{
    if (replayed) {
        m_replay -= count;
        return;
    }
    // The slot stays the reader's until the next take() finds it read: the effects may
    // still run on it in place.
    const float* from = (*m_ring)[m_read.load(std::memory_order_relaxed) % kRingBlocks].samples.data() + 2 * m_readOffset;
    for (long left = count; left > 0;) {
        const long run = std::min(left, kRecentFrames - m_recentEnd);
        std::memcpy(m_recent.data() + 2 * m_recentEnd, from, sizeof(float) * 2 * run);
        m_recentEnd = (m_recentEnd + run) & (kRecentFrames - 1);
        from += 2 * run;
        left -= run;
    }
    m_recentCount = std::min<long>(kRecentFrames, m_recentCount + count);
    m_readOffset += int(count);
    m_feedSource += double(count) * m_sourceStep;
}

void TempoStream::finishAtEnd(std::uint32_t generation)
{
    const double at = (*m_ring)[m_read.load(std::memory_order_relaxed) % kRingBlocks].sourceStart;
    releaseBlock();
    publishHeard(generation, at);
    // Recorded with its generation: a seek made meanwhile is not ended by it.
    m_endedGeneration.store((std::uint64_t(1) << 32) | generation, std::memory_order_release);
}

void TempoStream::publishHeard(std::uint32_t generation, double source)
{
    m_heard.store(packHeard(generation, source), std::memory_order_release);
}

void TempoStream::hear(float* frames, float* out, long count, bool record)
{
    // The effects run here, on what is about to be heard, so a change of theirs is heard
    // within one period.
    if (m_effects)
        m_effects->process(frames, count);
    addFrames(frames, out, count, record);
}

void TempoStream::updateStage(bool wait, std::uint32_t& generation)
{
    const Tuning t = tuning();
    if (!m_stage.active) {
        if (!t.neutral())
            enterStage(t);  // else the stage is bypassed and changes no sample
        return;
    }
    // SoundTouch takes a new tempo at its second sequence from now (the next is cut
    // already), up to 90 ms away: it is left instead, and entered again with the new
    // values once the cross-fade is heard.
    if (t.neutral() || !(t == m_stage.applied))
        leaveStage(wait, generation);
}

void TempoStream::enterStage(const Tuning& t)
{
    soundtouch::SoundTouch& st = *m_stage.soundTouch;
    st.clear();
    st.setTempoChange(t.tempo);
    st.setPitchSemiTones(t.pitch);
    st.setRate(t.rate);
    m_stage.applied = t;
    m_stage.speed = t.speed();
    m_stage.active = true;
    m_stage.flushed = false;
    m_stage.heard = inputSource();
    // SoundTouch's first sequence is its input resampled by the pitch and frequency
    // ratio, without a change of tempo. The frames heard just before are fed first and
    // their share of that output let go, so that the output goes on from the next frame
    // with the first cross-fade to a stretched sequence close ahead.
    const double ratio = double(t.rate) * std::exp2(double(t.pitch) / 12.0);  // input per output frame
    const long overlap = long(kOutputRate) * st.getSetting(SETTING_OVERLAP_MS) / 1000;
    const long firstOut = st.getSetting(SETTING_NOMINAL_OUTPUT_SEQUENCE) - long(double(overlap) / std::max(1.0, ratio));
    const long heardBefore = m_recentCount - m_replay;
    const long leadIn = std::clamp<long>(long(0.9 * double(firstOut) * ratio), 0, heardBefore);
    for (long left = leadIn; left > 0;) {
        const long start = (m_recentEnd - m_replay - left) & (kRecentFrames - 1);
        const long run = std::min(left, kRecentFrames - start);
        st.putSamples(m_recent.data() + 2 * start, unsigned(run));
        left -= run;
    }
    m_stage.discard = long(double(leadIn) / ratio + 0.5);
}

void TempoStream::leaveStage(bool wait, std::uint32_t& generation)
{
    // The next kHandoverFrames of SoundTouch's output, and the frames they render, found
    // by the heard position among the frames already taken.
    Take status = Take::Frames;
    const long made = pullStage(m_handover.data(), kHandoverFrames, wait, generation, status);
    if (status == Take::Restart)
        return;  // a seek: the stage was reset
    const long before = m_recentCount - m_replay;  // taken frames before the input position
    const long back = std::clamp<long>(long(std::lround((inputSource() - m_stage.heard) / m_sourceStep)), 0, before);
    const long overlap = std::min(made, back);
    const long from = m_recentEnd - m_replay - back;
    for (long i = 0; i < overlap; ++i) {
        const float* fresh = m_recent.data() + 2 * ((from + i) & (kRecentFrames - 1));
        const float w = (float(i) + 0.5f) / float(overlap);
        m_handover[2 * i] = m_handover[2 * i] * (1.0f - w) + fresh[0] * w;
        m_handover[2 * i + 1] = m_handover[2 * i + 1] * (1.0f - w) + fresh[1] * w;
    }
    m_handoverAt = 0;
    m_handoverFrames = overlap;
    m_replay += back - overlap;
    m_stage.soundTouch->clear();
    m_stage.active = false;
    m_stage.flushed = false;
    m_stage.discard = 0;
}

long TempoStream::pullStage(float* out, long want, bool wait, std::uint32_t& generation, Take& status)
{
    soundtouch::SoundTouch& st = *m_stage.soundTouch;
    status = Take::Frames;
    for (;;) {
        const long ready = long(st.numSamples());
        if (m_stage.discard > 0 && ready > 0) {
            m_stage.discard -= long(st.receiveSamples(unsigned(std::min(m_stage.discard, ready))));
            continue;
        }
        if (ready >= want || (m_stage.flushed && m_stage.discard == 0)) {
            const long n = long(st.receiveSamples(out, unsigned(want)));
            if (n == 0)
                status = Take::End;
            return n;
        }
        if (m_stage.flushed) {
            status = Take::End;  // all that was fed went into the lead-in
            return 0;
        }
        const float* at;
        long got;
        bool replayed;
        switch (take(kFeedFrames, wait, generation, at, got, replayed)) {
        case Take::Frames:
            st.putSamples(at, unsigned(got));
            consume(got, replayed);
            break;
        case Take::End:
            st.flush();  // the rest of the output, its length as the tempo says
            m_stage.flushed = true;
            break;
        case Take::Empty:
            status = Take::Empty;
            return m_stage.discard > 0 ? 0 : long(st.receiveSamples(out, unsigned(want)));
        case Take::Restart:
            status = Take::Restart;
            return 0;
        }
    }
}

long TempoStream::mixInto(float* out, long frames, bool wait)
{
    std::uint32_t generation = m_generation.load(std::memory_order_acquire);
    if (generation != m_mixGeneration)
        startGeneration(generation);  // what the stage holds belongs to the old position
    std::unique_lock history(m_historyLock, std::try_to_lock);
    const bool record = history.owns_lock();
    long done = 0;
    while (done < frames) {
        if (m_handoverAt < m_handoverFrames) {
            const long n = std::min(m_handoverFrames - m_handoverAt, frames - done);
            hear(m_handover.data() + 2 * m_handoverAt, out + 2 * done, n, record);
            m_handoverAt += n;
            done += n;
            m_stage.heard += double(n) * m_sourceStep;
            publishHeard(generation, m_stage.heard);
            continue;
        }
        updateStage(wait, generation);
        if (m_handoverAt < m_handoverFrames)
            continue;
        if (m_stage.active) {
            Take status;
            const long n = pullStage(m_stage.out.data(), std::min<long>(frames - done, kBlockFrames), wait, generation, status);
            if (n > 0) {
                hear(m_stage.out.data(), out + 2 * done, n, record);
                done += n;
                m_stage.heard = std::min(m_stage.heard + double(n) * m_stage.speed * m_sourceStep, inputSource());
                publishHeard(generation, m_stage.heard);
            }
            if (status == Take::End) {
                finishAtEnd(generation);
                break;
            }
            if (status == Take::Empty)
                break;
            continue;
        }
        const float* at;
        long got;
        bool replayed;
        const Take status = take(std::min<long>(frames - done, kBlockFrames), wait, generation, at, got, replayed);
        if (status == Take::Restart)
            continue;
        if (status == Take::Empty)
            break;
        if (status == Take::End) {
            finishAtEnd(generation);
            break;
        }
        float* samples = const_cast<float*>(at);  // the slot is the reader's until released
        if (replayed) {
            samples = m_stage.out.data();  // m_recent stays dry
            std::memcpy(samples, at, sizeof(float) * 2 * got);
        }
        consume(got, replayed);
        hear(samples, out + 2 * done, got, record);
        done += got;
        publishHeard(generation, inputSource());
    }
    return done;
}

}  // namespace sonelle::audio
