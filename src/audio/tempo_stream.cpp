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
      m_ring(std::make_unique<std::array<Block, kBlocks>>())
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
    m_soundTouch = std::make_unique<soundtouch::SoundTouch>();
    m_soundTouch->setSampleRate(kOutputRate);
    m_soundTouch->setChannels(kOutputChannels);
    m_readFrame = m_source->decodedFrames.load();
    m_pipelineFrame = double(m_readFrame);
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
        return m_quit.load() || written - read >= std::uint64_t(kRefillBlocks)
               || (written != read && (*m_ring)[(written - 1) % kBlocks].end);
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
        if (!m_endPushed && !m_quit.load()
            && m_written.load(std::memory_order_relaxed) - m_read.load(std::memory_order_acquire) < kBlocks) {
            Block& block = (*m_ring)[m_written.load(std::memory_order_relaxed) % kBlocks];
            if (produceBlock(block)) {
                const std::uint64_t written = m_written.fetch_add(1) + 1;
                if (m_readerWaiting.load() && (block.end || written - m_read.load() >= kRefillBlocks))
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
    double step = double(m_sourceFormat.sampleRate) / kOutputRate;
    if (m_tempoActive)
        step *= (1.0 + m_appliedTempo / 100.0) * m_appliedRate;
    block.end = false;
    block.frames = n;
    block.sourceStart = m_pipelineFrame;
    block.sourceStep = step;
    m_pipelineFrame += n * step;
    return true;
}

void TempoStream::updateTempoStage()
{
    const float tempo = std::clamp(m_tempoPercent.load(), -95.0f, 5000.0f);
    const float pitch = std::clamp(m_pitchSemitones.load(), -60.0f, 60.0f);
    const float rate = std::clamp(m_frequency.load() / float(m_sourceFormat.sampleRate), 0.05f, 50.0f);
    const bool neutral = tempo == 0.0f && pitch == 0.0f && rate == 1.0f;
    if (m_tempoActive && neutral && leaveTempoStage())
        return;
    if (!m_tempoActive) {
        if (neutral)
            return;  // the stage is bypassed and changes no sample
        m_soundTouch->clear();
        m_tempoActive = true;
        m_appliedTempo = m_appliedPitch = m_appliedRate = -1000.0f;
    }
    if (tempo != m_appliedTempo)
        m_soundTouch->setTempoChange(tempo);
    if (pitch != m_appliedPitch)
        m_soundTouch->setPitchSemiTones(pitch);
    if (rate != m_appliedRate)
        m_soundTouch->setRate(rate);
    m_appliedTempo = tempo;
    m_appliedPitch = pitch;
    m_appliedRate = rate;
}

bool TempoStream::leaveTempoStage()
{
    if (m_swr)
        return false;  // a resampled source stays in the stage until the next seek
    // After flush() SoundTouch's output covers the source up to m_readFrame. The bypass
    // restarts kHandoverFrames before that and the overlap is cross-faded, so the joint
    // has neither a gap nor a jump.
    m_soundTouch->flush();
    std::vector<float> tail;
    float out[kBlockFrames * 2];
    unsigned n;
    while ((n = m_soundTouch->receiveSamples(out, kBlockFrames)) > 0)
        tail.insert(tail.end(), out, out + 2 * n);
    m_soundTouch->clear();
    const long tailFrames = long(tail.size() / 2);
    const long overlap = long(std::min<std::int64_t>({kHandoverFrames, tailFrames, m_readFrame}));
    const std::int64_t resume = m_readFrame - overlap;
    if (!m_source->decoder().seek(resume)) {
        appendFifo(tail.data(), tailFrames);  // keep going through the (now empty) stage
        return false;
    }
    appendFifo(tail.data(), tailFrames - overlap);
    std::vector<float> fresh;
    while (long(fresh.size() / 2) < overlap) {
        const long want = std::min(kReadFrames, overlap - long(fresh.size() / 2));
        const long got = m_source->decoder().read(m_readBuffer.data(), want);
        if (got <= 0)
            break;
        convertToStereo(m_readBuffer.data(), got);
        fresh.insert(fresh.end(), m_convBuffer.begin(), m_convBuffer.end());
    }
    const long have = long(fresh.size() / 2);
    const float* old = tail.data() + 2 * (tailFrames - overlap);
    for (long i = 0; i < overlap; ++i) {
        const float w = i < have ? (float(i) + 0.5f) / float(overlap) : 0.0f;
        const float mixed[2] = {old[2 * i] * (1.0f - w) + (i < have ? fresh[2 * i] * w : 0.0f),
                                old[2 * i + 1] * (1.0f - w) + (i < have ? fresh[2 * i + 1] * w : 0.0f)};
        appendFifo(mixed, 1);
    }
    m_readFrame = resume + have;
    m_source->decodedFrames.store(m_readFrame);
    m_tempoActive = false;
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
    updateTempoStage();
    long want = kReadFrames;
    if (m_endFrame >= 0)
        want = long(std::clamp<std::int64_t>(m_endFrame - m_readFrame, 0, want));
    if (!m_tempoActive && !m_swr && m_sourceFormat.channels == 2) {
        // Stereo at the output rate outside the tempo stage: decoded straight into the FIFO.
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
    const long frames = long(m_convBuffer.size() / 2);
    if (!m_tempoActive) {
        appendFifo(m_convBuffer.data(), frames);
    } else {
        if (frames > 0)
            m_soundTouch->putSamples(m_convBuffer.data(), unsigned(frames));
        if (got <= 0)
            m_soundTouch->flush();
        float out[kBlockFrames * 2];
        unsigned n;
        while ((n = m_soundTouch->receiveSamples(out, kBlockFrames)) > 0)
            appendFifo(out, long(n));
    }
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
    m_soundTouch->clear();
    m_tempoActive = false;  // back to the bypass until tempo or pitch leave neutral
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
        const Block& block = (*m_ring)[m_read.load(std::memory_order_relaxed) % kBlocks];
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

long TempoStream::mixInto(float* out, long frames, bool wait)
{
    std::uint32_t generation = m_generation.load(std::memory_order_acquire);
    std::unique_lock history(m_historyLock, std::try_to_lock);
    long done = 0;
    // Gives the slot at m_read back to the decode thread; nothing of it is read after.
    // The decode thread, asleep on a full ring, is woken once half of it is free, so
    // that it makes blocks in runs rather than one per period.
    auto release = [this] {
        m_readOffset = 0;
        const std::uint64_t read = m_read.fetch_add(1, std::memory_order_release) + 1;
        if (m_written.load(std::memory_order_acquire) - read <= std::uint64_t(kRefillBlocks))
            wakeDecoder();
    };
    while (done < frames) {
        const std::uint64_t read = m_read.load(std::memory_order_relaxed);
        const std::uint64_t written = m_written.load(std::memory_order_acquire);
        if (read == written) {
            if (!wait || m_quit.load())
                break;
            waitForRefill(read);
            continue;
        }
        Block& block = (*m_ring)[read % kBlocks];
        const std::uint32_t blockGeneration = block.generation;
        // A seek made since this mix began: its blocks are heard from here on.
        if (std::int32_t(blockGeneration - generation) > 0)
            generation = m_generation.load(std::memory_order_acquire);
        if (blockGeneration != generation) {
            release();  // a position left behind
            continue;
        }
        const int blockFrames = block.frames;
        const double sourceStart = block.sourceStart;
        const double sourceStep = block.sourceStep;
        if (block.end) {
            release();
            m_heard.store(packHeard(generation, sourceStart), std::memory_order_release);
            // Recorded with its generation: a seek made meanwhile is not ended by it.
            m_endedGeneration.store((std::uint64_t(1) << 32) | generation, std::memory_order_release);
            break;
        }
        if (m_readOffset >= blockFrames) {
            release();
            continue;
        }
        const long take = std::min<long>(blockFrames - m_readOffset, frames - done);
        float* samples = block.samples.data() + 2 * m_readOffset;
        if (m_effects) {
            // The slot is the reader's until released. The effects run here, on what is
            // about to be heard, so a change of theirs is heard within one period; a
            // seek starts them from silence.
            if (generation != m_effectsGeneration) {
                m_effectsGeneration = generation;
                m_effects->reset();
            }
            m_effects->process(samples, take);
        }
        addFrames(samples, out + 2 * done, take, history.owns_lock());
        m_readOffset += int(take);
        done += take;
        m_heard.store(packHeard(generation, sourceStart + m_readOffset * sourceStep), std::memory_order_release);
        if (m_readOffset >= blockFrames)
            release();
    }
    return done;
}

}  // namespace sonelle::audio
