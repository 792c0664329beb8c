#include "audio/network_decoder.h"

#include "audio/ffmpeg_common.h"
#include "audio/stream_address.h"
#include "audio/stream_headers.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace sonelle::audio {
namespace {

constexpr std::size_t kPlaylistLimit = 64 * 1024;

// What a server may make FFmpeg run: the demuxers of audio streams and the audio
// decoders of the formats the player plays, so that a server cannot reach a playlist
// demuxer that opens further addresses (HLS, concat) or a video or subtitle decoder.
constexpr const char* kStreamFormats = "mp3,aac,ogg,asf,flac,wav,aiff";
constexpr const char* kStreamDecoders =
    "mp1,mp1float,mp2,mp2float,mp3,mp3float,aac,aac_fixed,aac_latm,vorbis,libvorbis,opus,libopus,flac,"
    "wmav1,wmav2,wmapro,wmalossless,wmavoice,pcm_u8,pcm_s8,pcm_s16le,pcm_s16be,pcm_s24le,pcm_s24be,"
    "pcm_s32le,pcm_s32be,pcm_f32le,pcm_f32be,pcm_f64le,pcm_f64be,pcm_alaw,pcm_mulaw";

std::int64_t nowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

// A string option of the I/O context (the HTTP protocol's exported fields); empty when unset.
std::string ioOption(AVFormatContext* fc, const char* name)
{
    if (!fc->pb)
        return {};
    std::uint8_t* value = nullptr;
    if (av_opt_get(fc->pb, name, AV_OPT_SEARCH_CHILDREN, &value) < 0 || !value)
        return {};
    std::string text(reinterpret_cast<const char*>(value));
    av_free(value);
    return text;
}

}  // namespace

struct NetworkDecoder::State {
    NetworkConfig config;

    // The interrupt deadline: FFmpeg's callback fails any wait once it has passed or the
    // stream was aborted.
    std::atomic<std::int64_t> deadlineNs{0};
    std::atomic<bool> aborted{false};

    // Network thread (before the thread starts: the thread that opens).
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::string lastTitle;

    // Fixed at open.
    Format fmt;
    std::uint32_t type = 0;

    // The ring of decoded audio, interleaved floats.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<float> ring;
    std::size_t ringRead = 0;   // sample index
    std::size_t ringFill = 0;   // samples in the ring
    std::size_t prebuffer = 0;  // samples to gather before the first read() returns
    bool ended = false;

    // Tags, any thread.
    mutable std::mutex tagLock;
    std::optional<std::string> httpHeaders;
    std::optional<std::string> icyHeaders;
    std::optional<std::string> streamTitle;
    std::optional<std::string> oggComments;

    std::thread thread;

    ~State()
    {
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        av_packet_free(&packet);
        av_frame_free(&frame);
    }

    static int interrupt(void* opaque)
    {
        const auto* self = static_cast<const State*>(opaque);
        return self->aborted.load() || nowNs() > self->deadlineNs.load() ? 1 : 0;
    }
    void armDeadline() { deadlineNs.store(nowNs() + std::int64_t(config.timeoutMs) * 1000000); }
    bool openAddress(const std::string& address);
    bool openCandidate(const std::string& address);
    bool openCodec();
    void readTags();
    void pollMetadata();
    bool push(const AVFrame* decoded);
    void run();
    void finish();
};

bool NetworkDecoder::State::openCandidate(const std::string& address)
{
    format = avformat_alloc_context();
    if (!format)
        return false;
    format->interrupt_callback = {interrupt, this};
    format->format_probesize = 32768;
    AVDictionary* options = nullptr;
    av_dict_set_int(&options, "rw_timeout", std::int64_t(config.timeoutMs) * 1000, 0);
    av_dict_set(&options, "icy", "1", 0);
    av_dict_set(&options, "protocol_whitelist", kStreamProtocols, 0);
    av_dict_set(&options, "format_whitelist", kStreamFormats, 0);
    av_dict_set(&options, "codec_whitelist", kStreamDecoders, 0);
    av_dict_set(&options, "user_agent", "Sonelle", 0);
    av_dict_set_int(&options, "probesize", 65536, 0);
    av_dict_set_int(&options, "analyzeduration", 1000000, 0);
    const int rc = avformat_open_input(&format, address.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0) {
        format = nullptr;  // freed by avformat_open_input
        return false;
    }
    if (avformat_find_stream_info(format, nullptr) < 0 || aborted.load() || !openCodec()) {
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        return false;
    }
    return true;
}

bool NetworkDecoder::State::openCodec()
{
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0)
        return false;
    stream = format->streams[index];
    const AVCodecParameters* par = stream->codecpar;
    // Checked here as well as by the library: the ring is sized from this format before
    // the decoder is handed over.
    if (!isPlayableFormat({par->sample_rate, par->ch_layout.nb_channels}))
        return false;
    type = channelTypeOf(format, par);
    if (type == 0 && par->codec_id == AV_CODEC_ID_AAC)
        type = ctype::kAac;
    const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
    if (!decoder)
        return false;
    codec = avcodec_alloc_context3(decoder);
    if (!codec || avcodec_parameters_to_context(codec, par) < 0)
        return false;
    codec->pkt_timebase = stream->time_base;
    AVDictionary* codecOptions = nullptr;
    av_dict_set(&codecOptions, "codec_whitelist", kStreamDecoders, 0);
    const int opened = avcodec_open2(codec, decoder, &codecOptions);
    av_dict_free(&codecOptions);
    if (opened < 0)
        return false;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        if (int(i) != index)
            format->streams[i]->discard = AVDISCARD_ALL;
    }
    fmt.sampleRate = par->sample_rate;
    fmt.channels = par->ch_layout.nb_channels;
    return true;
}

void NetworkDecoder::State::readTags()
{
    const std::string icy = ioOption(format, "icy_metadata_headers");
    const std::string mime = ioOption(format, "mime_type");
    const std::lock_guard guard(tagLock);
    icyHeaders = icyHeaderBlock(icy);
    httpHeaders = httpHeaderBlock(mime, icy);
    if (std::string(format->iformat->name) == "ogg" && stream->metadata)
        oggComments = joinMetadata(stream->metadata);
    stream->event_flags &= ~AVSTREAM_EVENT_FLAG_METADATA_UPDATED;
}

void NetworkDecoder::State::pollMetadata()
{
    const std::string title = ioOption(format, "icy_metadata_packet");
    if (!title.empty() && title != lastTitle) {
        lastTitle = title;
        const std::lock_guard guard(tagLock);
        streamTitle = title;
    }
    format->event_flags &= ~AVFMT_EVENT_FLAG_METADATA_UPDATED;
    if (stream->event_flags & AVSTREAM_EVENT_FLAG_METADATA_UPDATED) {
        stream->event_flags &= ~AVSTREAM_EVENT_FLAG_METADATA_UPDATED;
        if (std::string(format->iformat->name) == "ogg") {
            std::string comments = joinMetadata(stream->metadata);
            const std::lock_guard guard(tagLock);
            oggComments = std::move(comments);
        }
    }
}

// Waits for room and appends one decoded frame; false once aborted.
bool NetworkDecoder::State::push(const AVFrame* decoded)
{
    const int channels = fmt.channels;
    if (decoded->ch_layout.nb_channels != channels || decoded->nb_samples <= 0)
        return true;  // a link of another layout cannot be mixed in
    const std::size_t samples = std::size_t(decoded->nb_samples) * std::size_t(channels);
    thread_local std::vector<float> converted;
    converted.resize(samples);
    if (!convert(decoded, channels, 0, decoded->nb_samples, converted.data()))
        return true;
    std::unique_lock guard(lock);
    const std::size_t need = std::min(samples, ring.size());
    changed.wait(guard, [&] { return aborted.load() || ring.size() - ringFill >= need; });
    if (aborted.load())
        return false;
    for (std::size_t i = 0; i < need; ++i)
        ring[(ringRead + ringFill + i) % ring.size()] = converted[i];
    ringFill += need;
    changed.notify_all();
    return true;
}

void NetworkDecoder::State::run()
{
    std::int64_t lastAudio = nowNs();
    const std::int64_t timeoutNs = std::int64_t(config.timeoutMs) * 1000000;
    bool running = true;
    while (running && !aborted.load()) {
        armDeadline();
        const int rc = av_read_frame(format, packet);
        if (rc == AVERROR(EAGAIN))
            continue;
        if (rc < 0)
            break;
        pollMetadata();
        bool produced = false;
        if (packet->stream_index == stream->index && avcodec_send_packet(codec, packet) >= 0) {
            while (avcodec_receive_frame(codec, frame) == 0) {
                produced = true;
                running = push(frame) && running;
                av_frame_unref(frame);
            }
        }
        av_packet_unref(packet);
        // Waiting for room in the ring is not the server's fault; sending nothing
        // playable for the whole time-out is.
        if (produced)
            lastAudio = nowNs();
        else if (nowNs() - lastAudio > timeoutNs)
            break;
    }
    finish();
}

void NetworkDecoder::State::finish()
{
    avcodec_free_context(&codec);
    avformat_close_input(&format);  // closes the socket now, not when the stream is freed
    const std::lock_guard guard(lock);
    ended = true;
    changed.notify_all();
}

// Playlist, connect and probe under one deadline, then the ring; the thread that opens.
bool NetworkDecoder::State::openAddress(const std::string& address)
{
    armDeadline();  // one deadline for the whole open: playlist, connect and probe
    std::string target = address;
    if (config.followPlaylists && isPlaylistAddress(address) && !streamCandidates(address).empty()) {
        const std::int64_t deadline = deadlineNs.load();
        const auto text = fetchText(address, kPlaylistLimit, config.timeoutMs,
                                    [this, deadline] { return aborted.load() || nowNs() > deadline; });
        if (!text)
            return false;
        const auto entry = firstPlaylistEntry(*text, address);
        if (!entry)
            return false;
        target = *entry;
    }
    bool opened = false;
    for (const std::string& candidate : streamCandidates(target)) {
        if (aborted.load() || nowNs() > deadlineNs.load())
            break;
        if ((opened = openCandidate(candidate)))
            break;
    }
    if (!opened || aborted.load())
        return false;
    readTags();
    pollMetadata();
    const long bufferFrames = std::max(8192L, long(std::int64_t(fmt.sampleRate) * config.bufferMs / 1000));
    ring.assign(std::size_t(bufferFrames) * std::size_t(fmt.channels), 0.0f);
    // A decoded frame only goes in whole, so a full ring is never quite full: the
    // prebuffer stops one large frame short of it.
    constexpr std::size_t kLargeFrame = 32768;
    const std::size_t reachable = ring.size() > 2 * kLargeFrame ? ring.size() - kLargeFrame : ring.size() / 2;
    prebuffer = std::min(reachable, ring.size() * std::size_t(std::clamp(config.prebufferPercent, 0, 100)) / 100);
    return true;
}

std::unique_ptr<NetworkDecoder> NetworkDecoder::open(const std::string& address, const NetworkConfig& config,
                                                     const std::atomic<bool>* cancel)
{
    auto state = std::make_unique<State>();
    state->config = config;
    state->config.timeoutMs = std::max(1, config.timeoutMs);
    if (!cancel) {
        if (!state->openAddress(address))
            return nullptr;
    } else {
        // The attempt owns the state until it is done; an abandoned one frees it itself.
        struct Attempt {
            std::unique_ptr<State> state;
            std::mutex lock;
            std::condition_variable finished;
            bool done = false;  // guarded by lock
            bool opened = false;
        };
        auto attempt = std::make_shared<Attempt>();
        attempt->state = std::move(state);
        std::thread worker([attempt, address] {
            const bool opened = attempt->state->openAddress(address);
            const std::lock_guard guard(attempt->lock);
            attempt->opened = opened;
            attempt->done = true;
            attempt->finished.notify_all();
        });
        std::unique_lock guard(attempt->lock);
        while (!attempt->done && !cancel->load())
            attempt->finished.wait_for(guard, std::chrono::milliseconds(10));
        if (!attempt->done) {
            attempt->state->aborted.store(true);
            guard.unlock();
            worker.detach();
            return nullptr;
        }
        guard.unlock();
        worker.join();
        if (!attempt->opened || cancel->load())
            return nullptr;
        state = std::move(attempt->state);
    }
    State* s = state.get();
    s->thread = std::thread([s] { s->run(); });
    return std::unique_ptr<NetworkDecoder>(new NetworkDecoder(std::move(state)));
}

NetworkDecoder::NetworkDecoder(std::unique_ptr<State> state) : m_state(std::move(state)) {}

NetworkDecoder::~NetworkDecoder()
{
    abort();
    if (m_state->thread.joinable())
        m_state->thread.join();
}

void NetworkDecoder::abort()
{
    const std::lock_guard guard(m_state->lock);
    m_state->aborted.store(true);
    m_state->changed.notify_all();
}

void NetworkDecoder::interrupt(bool on)
{
    if (on)
        abort();
}

Decoder::Format NetworkDecoder::format() const { return m_state->fmt; }
std::uint32_t NetworkDecoder::channelType() const { return m_state->type; }
bool NetworkDecoder::seek(std::int64_t) { return false; }

long NetworkDecoder::read(float* out, long frames)
{
    State& s = *m_state;
    const std::size_t channels = std::size_t(s.fmt.channels);
    std::unique_lock guard(s.lock);
    s.changed.wait(guard, [&] { return s.ringFill > 0 || s.ended || s.aborted.load(); });
    if (s.prebuffer > 0) {
        // The first read waits for the buffer to fill as far as the option says; a stream
        // that stalls meanwhile still ends within the time-out.
        s.changed.wait(guard, [&] { return s.ringFill >= s.prebuffer || s.ended || s.aborted.load(); });
        s.prebuffer = 0;
    }
    if (s.aborted.load() || s.ringFill == 0)
        return 0;
    const std::size_t take = std::min(s.ringFill / channels, std::size_t(std::max(0L, frames))) * channels;
    for (std::size_t i = 0; i < take; ++i)
        out[i] = s.ring[(s.ringRead + i) % s.ring.size()];
    s.ringRead = (s.ringRead + take) % s.ring.size();
    s.ringFill -= take;
    s.changed.notify_all();
    return long(take / channels);
}

std::optional<std::string> NetworkDecoder::tags(TagKind kind) const
{
    const std::lock_guard guard(m_state->tagLock);
    switch (kind) {
    case TagKind::HttpHeaders: return m_state->httpHeaders;
    case TagKind::IcyHeaders: return m_state->icyHeaders;
    case TagKind::StreamTitle: return m_state->streamTitle;
    case TagKind::OggComments: return m_state->oggComments;
    default: return std::nullopt;
    }
}

}  // namespace sonelle::audio
