/*
 * Turns numeric handles into audio streams and runs their whole life: opening, playing, seeking,
 * querying and freeing. A decoder is wrapped in a source stream, and a playable channel adds a
 * tempo stream on top, which the mixer combines with the others. The output sink either pulls
 * mixed frames itself or, with a manual clock, receives them through renderOutput. State shared
 * with the mixer changes under the mixer's lock and is published for readers that take no lock.
 * The handle table has no lock of its own, so calls that add or erase handles must not overlap
 * other handle calls.
 */
#include "audio/library.h"

#include "audio/ffmpeg_decoder.h"
#include "audio/mixer.h"
#include "audio/network_decoder.h"
#include "audio/sink.h"
#include "audio/source_stream.h"
#include "audio/fft_analyzer.h"
#include "audio/tempo_stream.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include <sys/stat.h>

namespace sonelle::audio {

// One handle: a decode stream (tempo empty) or a tempo stream on its source.
namespace {

// How long streamFree waits for a decode thread to leave before letting it go (one that
// is not stuck in a read leaves in microseconds), and how long the library, as it goes,
// waits for those still stuck.
constexpr auto kFreeWait = std::chrono::milliseconds(20);
constexpr auto kExitWait = std::chrono::seconds(2);

}  // namespace

// A source can appear in two entries: its own and that of the tempo stream reading it. Both share
// one SourceStream, whose `attached` flag keeps a second tempo stream away from it.
struct Library::Entry {
    // Set in both kinds of entry, so format, length and tag queries work on either handle without
    // telling them apart.
    std::shared_ptr<SourceStream> source;
    std::shared_ptr<TempoStream> tempo;
    Handle sourceHandle = 0;  // tempo streams: the decode stream they read
    // Decides at streamFree whether the source's own entry is erased too or merely becomes
    // available again.
    bool freeSource = false;  // tempo streams: free the source with them
};

Library::Library(LibraryOptions options)
    : m_options(std::move(options)), m_mixer(std::make_unique<Mixer>()), m_decodeThreads(std::make_shared<DecodeThreads>())
{
    // FFmpeg is quietened as it is mapped, on the first stream (lazy_ffmpeg.cpp).
    std::string output = m_options.output;
    // The environment wins over the configured output, but only if the options allow it and the
    // variable is not empty; an empty one counts as unset.
    if (const char* env = std::getenv("SONELLE_AUDIO_OUT"); m_options.useEnvironment && env && *env)
        output = env;
    if (output.empty())
        output = "sdl";
    if (m_options.manualClock && output == "sdl")
        output = "null";  // no device is paced by the owner
    // May yield null, which both branches below check before using the sink.
    m_sink = createSink(output, m_options.deviceIdlePauseMs);
    if (m_options.manualClock) {
        if (!m_sink)
            m_sink = createSink("null");
    } else {
        // The lambda keeps a plain pointer, so the mixer has to outlive the sink's pulling. The
        // destructor therefore stops the sink before anything else.
        Mixer* mixer = m_mixer.get();
        const auto pull = [mixer](float* out, long frames) {
            mixer->mix(out, frames, false);
            return mixer->playingCount() > 0;
        };
        // The order of the test matters: start is tried only on a sink that exists, and either
        // failure leads to the same silent replacement.
        if (!m_sink || !m_sink->start(pull)) {
            // No device (no sound server, no card), or an output that cannot be written:
            // play on, silently, paced like a device.
            m_sink = createSink("null");
            m_sink->start(pull);
        }
    }
    // Read after the fallbacks, so outputName() tells which sink is in use, not which one was
    // asked for.
    m_outputName = m_sink->name();
    m_ready = true;
}

Library::~Library()
{
    // Stopping comes first so that the sink no longer pulls from the mixer while the streams are
    // taken apart.
    if (m_sink)
        m_sink->stop();
    {
        auto lock = m_mixer->lock();
        for (auto& [handle, entry] : m_entries) {
            if (entry->tempo)
                m_mixer->remove(entry->tempo.get());
        }
    }
    // Every stream is told to stop without waiting, and a single wait follows below. Ten stuck
    // streams thus share one limit of two seconds instead of adding up ten waits.
    for (auto& [handle, entry] : m_entries) {
        if (entry->tempo)
            entry->tempo->shutdown(std::chrono::milliseconds(0));
        else
            entry->source->decoder().interrupt(true);
    }
    m_entries.clear();
    // Comes after the table is cleared, when the remaining references to a stream can be those of
    // its decode thread.
    m_decodeThreads->waitIdle(kExitWait);
    // Plug-ins go last, because decoders made by the plug-in factory may still run their code
    // while the entries are being destroyed.
    if (m_pluginCalls.free)
        m_pluginCalls.free(0);
}

bool Library::ready() const { return m_ready; }
std::string Library::outputName() const { return m_outputName; }
OutputState Library::outputState() const { return m_sink->state(); }
std::uint64_t Library::underrunCount() const { return m_mixer->underruns(); }
void Library::simulateOutputLoss() { m_sink->simulateLoss(); }

std::shared_ptr<SourceStream> Library::source(Handle handle) const
{
    auto at = m_entries.find(handle);
    return at == m_entries.end() ? nullptr : at->second->source;
}

// Null for an unknown handle and for a plain decode stream alike. The playback calls rely on this
// to refuse both with one test.
std::shared_ptr<TempoStream> Library::tempo(Handle handle) const
{
    auto at = m_entries.find(handle);
    return at == m_entries.end() ? nullptr : at->second->tempo;
}

int Library::bytesPerFrame(Handle handle) const
{
    auto src = source(handle);
    return src ? src->bytesPerFrame() : 0;
}

Handle Library::addEntry(std::shared_ptr<SourceStream> src, std::shared_ptr<TempoStream> tmp)
{
    // 0 is what the create functions return on failure, so the counter steps over it and no stream
    // gets it as a handle.
    if (m_nextHandle == 0)
        m_nextHandle = 1;
    const Handle handle = m_nextHandle++;
    auto entry = std::make_shared<Entry>();
    entry->source = std::move(src);
    entry->tempo = std::move(tmp);
    m_entries.emplace(handle, std::move(entry));
    return handle;
}

std::unique_ptr<Decoder> Library::openFileDecoder(const std::string& path) const
{
    // Regular files only, before any decoder (built-in or plug-in) opens it: a named
    // pipe would block the opening thread until a writer came.
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file passes while directories, pipes and
    // devices do not.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    // The built-in decoder has priority; a plug-in sees only files that FFmpeg did not open.
    std::unique_ptr<Decoder> decoder = FfmpegDecoder::open(path);
    if (decoder)
        return decoder;
    // The factory is copied under the lock and called after its release, so a slow plug-in does
    // not block setPluginDecoderFactory() or the network settings, which share that lock.
    DecoderFactory factory;
    {
        const std::lock_guard lock(m_openerLock);
        factory = m_pluginDecoderFactory;
    }
    return factory ? factory(path) : nullptr;
}

std::unique_ptr<Decoder> Library::openUrlDecoder(const std::string& address, const std::atomic<bool>* cancel) const
{
    // Works on a copy of the settings, so a later setNetworkConfig() does not disturb an opening
    // in progress.
    return NetworkDecoder::open(address, networkConfig(), cancel);
}

void Library::setNetworkConfig(const NetworkConfig& config)
{
    const std::lock_guard lock(m_openerLock);
    m_networkConfig = config;
}

NetworkConfig Library::networkConfig() const
{
    const std::lock_guard lock(m_openerLock);
    return m_networkConfig;
}

Handle Library::streamCreateFile(const std::string& path, std::uint32_t flags)
{
    std::unique_ptr<Decoder> decoder = openFileDecoder(path);
    if (!decoder)
        return 0;
    return streamCreateDecoder(std::move(decoder), flags);
}

Handle Library::streamCreateUrl(const std::string& address, std::uint32_t flags)
{
    std::unique_ptr<Decoder> decoder = openUrlDecoder(address);
    if (!decoder)
        return 0;
    return streamCreateDecoder(std::move(decoder), flags);
}

// Takes ownership of the decoder, which is destroyed if its format is refused. Without
// kStreamDecode two entries are made: if the next handle is 7, the source gets 7 and the caller
// receives 8, the tempo stream. Handle 7 stays internal and goes when 8 is freed.
Handle Library::streamCreateDecoder(std::unique_ptr<Decoder> decoder, std::uint32_t flags)
{
    if (!decoder || !isPlayableFormat(decoder->format()))
        return 0;
    const Handle handle = addEntry(std::make_shared<SourceStream>(std::move(decoder)), nullptr);
    if (flags & kStreamDecode)
        return handle;
    const Handle playable = tempoCreate(handle, kFxFreeSource);
    // The caller never learned the source's handle, so it has to be removed here or it would stay
    // in the table.
    if (playable == 0)
        m_entries.erase(handle);
    return playable;
}

Handle Library::tempoCreate(Handle sourceHandle, std::uint32_t flags)
{
    auto at = m_entries.find(sourceHandle);
    // Refuses an unknown handle, a handle that is itself a tempo stream, and a source already read
    // by another one: two readers would move the same decoder.
    if (at == m_entries.end() || at->second->tempo || at->second->source->attached)
        return 0;
    auto src = at->second->source;
    auto stream = std::make_shared<TempoStream>(src, m_decodeThreads);
    stream->volume.set(1.0f);
    stream->pan.set(0.0f);
    stream->publishMixState();  // not in the mix yet: nothing else touches it
    src->attached = true;
    const Handle handle = addEntry(src, stream);
    m_entries[handle]->sourceHandle = sourceHandle;
    m_entries[handle]->freeSource = (flags & kFxFreeSource) != 0;
    return handle;
}

bool Library::streamFree(Handle handle)
{
    auto at = m_entries.find(handle);
    if (at == m_entries.end())
        return false;
    // This copy keeps the entry alive after it is erased from the table, since its streams are
    // still used below.
    std::shared_ptr<Entry> entry = at->second;
    if (!entry->tempo) {
        if (entry->source->attached)
            return false;  // its tempo stream reads it; freeing that one frees it
        // Interrupts a read that may be blocking in the decoder before the table's reference is
        // dropped.
        entry->source->decoder().interrupt(true);
        m_entries.erase(at);
        return true;
    }
    {
        // The mixer was given a plain pointer, so the stream must leave the mix under the lock
        // before the last owner can let it go.
        auto lock = m_mixer->lock();
        m_mixer->remove(entry->tempo.get());
        entry->tempo->state = TempoStream::State::Stopped;
        entry->tempo->publishMixState();
    }
    m_fxChains.erase(handle);  // its effect handles are stale from now on
    m_entries.erase(at);
    // The decode thread holds the stream (and so the source) until it leaves its read.
    entry->tempo->shutdown(entry->freeSource ? kFreeWait : TempoStream::kWaitForThread);
    // A source freed along with its stream needs only the short wait above. One that survives gets
    // the other wait, because after this it may be read directly or given to a new tempo stream.
    if (entry->freeSource)
        m_entries.erase(entry->sourceHandle);
    else
        entry->source->attached = false;
    return true;
}

bool Library::channelPlay(Handle handle, bool restart)
{
    auto stream = tempo(handle);
    if (!stream)
        return false;
    // A stream that has ended is rewound even without `restart`; a paused or stopped one goes on
    // from where it stood.
    if (restart || stream->ended()) {
        if (!stream->seek(0))
            return false;
    }
    // Started before the stream joins the mix and outside the mixer's lock, so the output is not
    // held up by it.
    stream->start();
    {
        auto lock = m_mixer->lock();
        // Outside the mix nobody discards blocks left over from before a seek, so it is done here
        // before the mixer reads them. A stream already playing is left to the mixer.
        if (stream->state != TempoStream::State::Playing)
            stream->dropStaleBlocks();
        // If the mixer refuses the stream, its state stays as it was and the sink is not woken.
        if (!m_mixer->add(stream.get()))
            return false;
        stream->state = TempoStream::State::Playing;
        stream->publishMixState();
    }
    m_sink->wake();  // a device paused for silence plays the first frames
    return true;
}

bool Library::channelPause(Handle handle)
{
    auto stream = tempo(handle);
    if (!stream)
        return false;
    auto lock = m_mixer->lock();
    // Pausing succeeds only from Playing, so a stopped stream cannot become a paused one.
    if (stream->state != TempoStream::State::Playing)
        return false;
    m_mixer->remove(stream.get());
    stream->state = TempoStream::State::Paused;
    stream->publishMixState();
    return true;
}

bool Library::channelStop(Handle handle)
{
    auto stream = tempo(handle);
    if (!stream)
        return false;
    // Accepts any state and does not seek, so a later channelPlay without `restart` continues from
    // the old position unless the stream had ended.
    auto lock = m_mixer->lock();
    m_mixer->remove(stream.get());
    stream->state = TempoStream::State::Stopped;
    stream->publishMixState();
    return true;
}

Activity Library::channelIsActive(Handle handle) const
{
    auto at = m_entries.find(handle);
    if (at == m_entries.end())
        return Activity::Stopped;
    const Entry& entry = *at->second;
    // A decode stream has no play state: it counts as playing until everything is decoded, and for
    // as long as its length is unknown (negative).
    if (!entry.tempo) {
        const std::int64_t length = entry.source->lengthFrames();
        return length < 0 || entry.source->decodedFrames.load() < length ? Activity::Playing : Activity::Stopped;
    }
    // Checked ahead of the state, because a stream that ran out can still be marked as playing.
    if (entry.tempo->ended())
        return Activity::Stopped;
    // Reads the published copy, so asking for the state does not need the mixer's lock.
    switch (entry.tempo->stateShown.load(std::memory_order_relaxed)) {
    case TempoStream::State::Playing: return Activity::Playing;
    case TempoStream::State::Paused: return Activity::Paused;
    default: return Activity::Stopped;
    }
}

bool Library::channelSetAttribute(Handle handle, Attribute attribute, float value)
{
    auto stream = tempo(handle);
    // Infinities and NaN are refused here, since clamping would let a NaN through.
    if (!stream || !std::isfinite(value))
        return false;
    switch (attribute) {
    // Volume and pan are used by the mixer while it runs, hence the lock, and publish() updates
    // the copy that channelGetAttribute reads without it.
    case Attribute::Volume: {
        auto lock = m_mixer->lock();
        stream->volume.set(std::clamp(value, 0.0f, 1.0f));
        stream->volume.publish();
        return true;
    }
    case Attribute::Pan: {
        auto lock = m_mixer->lock();
        stream->pan.set(std::clamp(value, -1.0f, 1.0f));
        stream->pan.publish();
        return true;
    }
    case Attribute::Tempo:
        stream->setTempo(std::clamp(value, -95.0f, 5000.0f));
        return true;
    case Attribute::TempoPitch:
        stream->setPitch(std::clamp(value, -60.0f, 60.0f));
        return true;
    case Attribute::Frequency: {
        // 0 restores the source's own rate; other values are held between a twentieth and fifty
        // times that rate. For a 44100 Hz source this is 2205 to 2205000.
        const float own = float(stream->source()->format().sampleRate);
        stream->setFrequency(value == 0.0f ? own : std::clamp(value, own * 0.05f, own * 50.0f));
        return true;
    }
    }
    return false;
}

std::optional<float> Library::channelGetAttribute(Handle handle, Attribute attribute) const
{
    auto at = m_entries.find(handle);
    if (at == m_entries.end())
        return std::nullopt;
    const Entry& entry = *at->second;
    // A decode stream has no playback settings, so only its sample rate can be asked for.
    if (!entry.tempo) {
        if (attribute == Attribute::Frequency)
            return float(entry.source->format().sampleRate);
        return std::nullopt;
    }
    switch (attribute) {
    case Attribute::Volume: return entry.tempo->volume.shown.load(std::memory_order_relaxed);
    case Attribute::Pan: return entry.tempo->pan.shown.load(std::memory_order_relaxed);
    case Attribute::Tempo: return entry.tempo->tempo();
    case Attribute::TempoPitch: return entry.tempo->pitch();
    case Attribute::Frequency: return entry.tempo->frequency();
    }
    return std::nullopt;
}

bool Library::channelSlideAttribute(Handle handle, Attribute attribute, float value, int durationMs)
{
    auto stream = tempo(handle);
    if (!stream || !std::isfinite(value))
        return false;
    // Multiplies before dividing so that short times are not rounded away: at an output rate of
    // 48000, 250 ms become 12000 frames. A negative duration counts as 0.
    const long frames = long(std::max(0, durationMs)) * kOutputRate / 1000;
    switch (attribute) {
    case Attribute::Volume: {
        auto lock = m_mixer->lock();
        stream->volume.slide(std::clamp(value, 0.0f, 1.0f), frames);
        stream->volume.publish();
        return true;
    }
    case Attribute::Pan: {
        auto lock = m_mixer->lock();
        stream->pan.slide(std::clamp(value, -1.0f, 1.0f), frames);
        stream->pan.publish();
        return true;
    }
    // Other attributes cannot glide; they jump to the value at once, and channelIsSliding
    // accordingly reports false for them.
    default:
        return channelSetAttribute(handle, attribute, value);
    }
}

bool Library::channelIsSliding(Handle handle, Attribute attribute) const
{
    auto stream = tempo(handle);
    if (!stream)
        return false;
    if (attribute == Attribute::Volume)
        return stream->volume.sliding.load(std::memory_order_relaxed);
    if (attribute == Attribute::Pan)
        return stream->pan.sliding.load(std::memory_order_relaxed);
    return false;
}

std::optional<ChannelInfo> Library::channelGetInfo(Handle handle) const
{
    auto src = source(handle);
    if (!src)
        return std::nullopt;
    return ChannelInfo{src->format().sampleRate, src->format().channels, src->channelType()};
}

std::int64_t Library::channelGetPosition(Handle handle) const
{
    auto at = m_entries.find(handle);
    if (at == m_entries.end())
        return -1;
    const Entry& entry = *at->second;
    // For a tempo stream this is the frame heard, not the frame decoded, as decoding runs ahead of
    // playback.
    std::int64_t frame = entry.tempo ? entry.tempo->heardFrame() : entry.source->decodedFrames.load();
    const std::int64_t length = entry.source->lengthFrames();
    // A stream that ended stands at its end even when the decoder's length was an
    // estimate (WMA, MPEG audio without a frame count), so that a clock waiting for the
    // end sees it.
    if (entry.tempo && entry.tempo->ended())
        frame = entry.tempo->endFrame() >= 0 ? entry.tempo->endFrame() : std::max<std::int64_t>(frame, length);
    // Positions stay within a known length. With a length of 1000 frames, no end frame and 990
    // heard, an ended stream reports 1000, which at 4 bytes per frame is 4000.
    if (length >= 0)
        frame = std::min(frame, length);
    return std::max<std::int64_t>(0, frame) * entry.source->bytesPerFrame();
}

std::int64_t Library::channelGetLength(Handle handle) const
{
    auto src = source(handle);
    if (!src || src->lengthFrames() < 0)
        return -1;
    return src->lengthFrames() * src->bytesPerFrame();
}

bool Library::channelSetPosition(Handle handle, std::int64_t bytes)
{
    auto at = m_entries.find(handle);
    if (at == m_entries.end() || bytes < 0)
        return false;
    const Entry& entry = *at->second;
    // Rounds down to a whole frame: at 4 bytes per frame, byte 10 means frame 2. A position
    // exactly at the end is allowed, and an unknown length sets no upper limit.
    const std::int64_t frame = bytes / entry.source->bytesPerFrame();
    const std::int64_t length = entry.source->lengthFrames();
    if (length >= 0 && frame > length)
        return false;
    if (entry.tempo) {
        if (!entry.tempo->seek(frame))
            return false;
        auto lock = m_mixer->lock();
        if (entry.tempo->state != TempoStream::State::Playing)
            entry.tempo->dropStaleBlocks();  // the mixer does it for a playing stream
        return true;
    }
    if (entry.source->attached)
        return false;  // its tempo stream decides where it reads
    if (!entry.source->decoder().seek(frame))
        return false;
    // Updated only after a successful seek, because the position and activity of a decode stream
    // are worked out from this count.
    entry.source->decodedFrames.store(frame);
    return true;
}

bool Library::channelSetEndPosition(Handle handle, std::int64_t bytes)
{
    auto stream = tempo(handle);
    if (!stream || bytes < 0)
        return false;
    // 0 removes the end position, which the stream represents as -1; other values are rounded down
    // to a frame.
    stream->setEndFrame(bytes == 0 ? -1 : bytes / stream->source()->bytesPerFrame());
    return true;
}

double Library::channelBytes2Seconds(Handle handle, std::int64_t bytes) const
{
    auto src = source(handle);
    if (!src || bytes < 0)
        return -1.0;
    // The integer division drops an incomplete frame first, so the time is always that of a frame
    // boundary.
    return double(bytes / src->bytesPerFrame()) / src->format().sampleRate;
}

std::int64_t Library::channelSeconds2Bytes(Handle handle, double seconds) const
{
    auto src = source(handle);
    // Written as a negation so that NaN, which fails every comparison, is rejected along with
    // negative times.
    if (!src || !(seconds >= 0.0))
        return -1;
    // A hair of tolerance so that 125.0 s × 44100 lands on its frame, not one below.
    const auto frame = std::int64_t(std::floor(seconds * src->format().sampleRate + 1e-6));
    return frame * src->bytesPerFrame();
}

std::int64_t Library::streamGetFilePosition(Handle handle, FilePosition mode) const
{
    auto src = source(handle);
    if (!src)
        return -1;
    const std::int64_t size = src->decoder().fileSize();
    if (size < 0)
        return -1;
    if (mode == FilePosition::Current) {
        const std::int64_t length = src->lengthFrames();
        if (length <= 0)
            return 0;
        // An estimate in proportion to the frames decoded, as if bytes were spread evenly: 250 of
        // 1000 frames in a file of 5000000 bytes give 1250000. The minimum keeps the result from
        // passing the file size when the length was too short.
        return size * std::min(length, src->decodedFrames.load()) / length;
    }
    return size;
}

std::optional<std::string> Library::channelGetTags(Handle handle, TagKind kind) const
{
    auto src = source(handle);
    if (!src)
        return std::nullopt;
    return src->decoder().tags(kind);
}

int Library::channelGetData(Handle handle, float* out, std::uint32_t flags) const
{
    auto stream = tempo(handle);
    if (!stream || !out || flags != kDataFft2048)
        return -1;
    // copyHistory fills the array without being told its size, so the two constants have to agree.
    static_assert(TempoStream::kHistoryFrames == FftAnalyzer::kSize);
    std::array<float, FftAnalyzer::kSize> samples;
    stream->copyHistory(samples.data());
    // One analyzer per calling thread, kept between calls, which avoids both a lock and setting it
    // up each time.
    thread_local FftAnalyzer analyzer;
    return analyzer.magnitudes(samples.data(), out) ? kFftBins : -1;
}

bool Library::channelSetEffectChain(Handle handle, std::shared_ptr<EffectChain> chain)
{
    auto stream = tempo(handle);
    if (!stream)
        return false;
    std::shared_ptr<EffectChain> replaced;
    {
        auto lock = m_mixer->lock();
        replaced = stream->swapEffectChain(std::move(chain));
    }
    return true;  // `replaced` goes here, outside the lock
}

long Library::renderOutput(float* out, long frames)
{
    // Without a manual clock the sink does the pulling, and mixing here as well would take frames
    // away from it.
    if (!m_options.manualClock || frames <= 0)
        return 0;
    // The return value is the mixer's count, while the sink is handed the whole block that was
    // requested.
    const long made = m_mixer->mix(out, frames, true);
    if (m_sink)
        m_sink->write(out, frames);
    return made;
}

void Library::setPluginCalls(PluginCalls calls) { m_pluginCalls = std::move(calls); }
void Library::setPluginDecoderFactory(DecoderFactory factory)
{
    const std::lock_guard lock(m_openerLock);
    m_pluginDecoderFactory = std::move(factory);
}

std::uint32_t Library::pluginLoad(const std::string& path)
{
    // With no plug-in support installed the call yields 0, the value that pluginGetInfo treats as
    // no plug-in.
    return m_pluginCalls.load ? m_pluginCalls.load(path) : 0;
}

std::optional<PluginInfo> Library::pluginGetInfo(std::uint32_t plugin) const
{
    if (!m_pluginCalls.getInfo || plugin == 0)
        return std::nullopt;
    return m_pluginCalls.getInfo(plugin);
}

bool Library::pluginFree(std::uint32_t plugin)
{
    return m_pluginCalls.free ? m_pluginCalls.free(plugin) : false;
}

}  // namespace sonelle::audio
