// Decoder plug-in on FFmpeg for the lossless and lossy formats the built-in decoder does
// not list: FLAC, WMA, Monkey's Audio, Musepack, WavPack, TTA, AAC/M4A/MP4, Opus, AC-3.
// It opens only files whose audio codec is one of those, so MP3, Vorbis and WAV stay
// with the built-in decoder.

#include "sonelle_plugin.h"

#include "audio/decoder.h"
#include "plugin_support.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace ctype = sonelle::audio::ctype;
using sonelle::plugin::commentBlock;
using sonelle::plugin::copyBlock;

// Opus has no entry in the player's format-name table; streams report the channel type
// other players publish for it.
constexpr std::uint32_t kOpus = 0x11200;

const SonellePluginFormat kFormats[] = {
    {ctype::kFlac, "FLAC", "*.flac;*.fla"},
    {ctype::kWma, "Windows Media Audio", "*.wma"},
    {ctype::kMonkeys, "Monkey's Audio", "*.ape;*.mac"},
    {ctype::kMusepack, "Musepack", "*.mpc;*.mp+;*.mpp"},
    {ctype::kWavPack, "WavPack", "*.wv"},
    {ctype::kTta, "True Audio", "*.tta"},
    {ctype::kAac, "AAC", "*.aac;*.adts"},
    {ctype::kAacMp4, "AAC/MP4", "*.mp4;*.m4b"},
    {ctype::kM4a, "Apple iTunes M4A", "*.m4a"},
    {kOpus, "Opus", "*.opus"},
    {ctype::kAc3, "AC-3", "*.ac3"},
};

// The demuxers of those formats.
constexpr char kDemuxers[] = "flac,ogg,asf,ape,mpc,mpc8,wv,tta,aac,mov,ac3,eac3";

struct FormatContextCloser {
    void operator()(AVFormatContext* fc) const { avformat_close_input(&fc); }
};
struct CodecContextFreer {
    void operator()(AVCodecContext* cc) const { avcodec_free_context(&cc); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct SwrFreer {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatContextCloser>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using SwrPtr = std::unique_ptr<SwrContext, SwrFreer>;

// The channel type a stream reports, from its codec and container; 0 for a codec this
// plug-in leaves to others.
std::uint32_t channelTypeOf(AVCodecID codec, const AVFormatContext& fc, const std::string& path)
{
    const std::string container = fc.iformat->name;
    const bool mp4 = container.find("mp4") != std::string::npos;
    switch (codec) {
    case AV_CODEC_ID_FLAC:
        return container == "ogg" ? ctype::kFlacOgg : ctype::kFlac;
    case AV_CODEC_ID_WMAV1:
    case AV_CODEC_ID_WMAV2:
    case AV_CODEC_ID_WMAPRO:
    case AV_CODEC_ID_WMALOSSLESS:
        return ctype::kWma;
    case AV_CODEC_ID_APE:
        return ctype::kMonkeys;
    case AV_CODEC_ID_MUSEPACK7:
    case AV_CODEC_ID_MUSEPACK8:
        return ctype::kMusepack;
    case AV_CODEC_ID_WAVPACK:
        return ctype::kWavPack;
    case AV_CODEC_ID_TTA:
        return ctype::kTta;
    case AV_CODEC_ID_AAC:
    case AV_CODEC_ID_AAC_LATM:
        if (!mp4)
            return ctype::kAac;
        return sonelle::plugin::endsWithNoCase(path, ".m4a") ? ctype::kM4a : ctype::kAacMp4;
    case AV_CODEC_ID_ALAC:
        return ctype::kM4a;
    case AV_CODEC_ID_OPUS:
        return kOpus;
    case AV_CODEC_ID_AC3:
    case AV_CODEC_ID_EAC3:
        return ctype::kAc3;
    default:
        return 0;
    }
}

// FFmpeg renames a few well-known comment keys on reading; give them back their names.
std::string commentKey(const char* ffmpegKey)
{
    static const std::pair<const char*, const char*> kRenamed[] = {
        {"track", "TRACKNUMBER"}, {"album_artist", "ALBUMARTIST"}, {"disc", "DISCNUMBER"}};
    for (const auto& [from, to] : kRenamed) {
        if (std::strcmp(ffmpegKey, from) == 0)
            return to;
    }
    return sonelle::plugin::upperAscii(ffmpegKey);
}

std::string wmaKey(const char* ffmpegKey)
{
    static const std::pair<const char*, const char*> kRenamed[] = {
        {"title", "Title"},          {"artist", "Author"},         {"album", "WM/AlbumTitle"},
        {"album_artist", "WM/AlbumArtist"}, {"comment", "Description"}, {"composer", "WM/Composer"},
        {"genre", "WM/Genre"},       {"date", "WM/Year"},          {"track", "WM/TrackNumber"},
        {"copyright", "Copyright"},  {"encoder", "WM/ToolName"},   {"disc", "WM/PartOfSet"}};
    for (const auto& [from, to] : kRenamed) {
        if (std::strcmp(ffmpegKey, from) == 0)
            return to;
    }
    return ffmpegKey;
}

std::vector<std::pair<std::string, std::string>> entriesOf(const AVDictionary* dict,
                                                          std::string (*keyOf)(const char*))
{
    std::vector<std::pair<std::string, std::string>> entries;
    const AVDictionaryEntry* e = nullptr;
    while ((e = av_dict_get(dict, "", e, AV_DICT_IGNORE_SUFFIX)))
        entries.emplace_back(keyOf(e->key), e->value);
    return entries;
}

}  // namespace

// One open file. Owned by the host's stream; see the threading contract of the header.
struct SonelleStream {
    std::string path;
    FormatContextPtr fc;
    CodecContextPtr cc;
    SwrPtr swr;
    struct SwrInput {
        int format = -1;
        int rate = 0;
        int channels = 0;
        bool operator==(const SwrInput&) const = default;
    };
    SwrInput swrInput;  // what `swr` was made for
    PacketPtr packet{av_packet_alloc()};
    FramePtr frame{av_frame_alloc()};
    int streamIndex = -1;
    AVRational timeBase{1, 1};
    SonelleStreamInfo info{};

    // Decoded frames not yet handed out: interleaved floats from `pendingAt` on.
    std::vector<float> pending;
    std::size_t pendingAt = 0;

    // Whether frame timestamps after a jump are sample-exact (FLAC, WavPack, TTA, APE,
    // MP4, Ogg). Other containers seek by counting frames from the start.
    bool exactTimestamps = false;
    std::int64_t originPts = AV_NOPTS_VALUE;  // pts of the first frame of the audio
    std::int64_t position = 0;                // frame number of pending[pendingAt]
    std::int64_t discard = 0;                 // frames still to drop after a seek
    bool positionKnown = true;                // false until the first frame after a seek
    bool decoderDrained = false;
    bool failed = false;
    // Set from any thread to make a long read or seek give up (FFmpeg's I/O checks it
    // through the interrupt callback, the decode and discard loops themselves). A read
    // cut off inside the demuxer leaves it in an unknown state: `torn` makes the next
    // seek start from a freshly opened file.
    std::atomic<bool> interrupted{false};
    bool torn = false;
    static int interruptCallback(void* opaque)
    {
        return static_cast<const SonelleStream*>(opaque)->interrupted.load(std::memory_order_relaxed) ? 1 : 0;
    }

    std::string id3v2;
    std::string comments;  // Ogg comments block (FLAC, Opus)
    std::string wmaTags;

    // Decodes the next frame into `pending`. False at the end or on an error.
    bool decodeFrame();
    bool convertFrame();
    bool seekTo(std::int64_t target);
    bool rewind();
    bool openDemuxer();  // (re)opens `path`: fc, cc, streamIndex
};

bool SonelleStream::convertFrame()
{
    AVFrame* f = frame.get();
    // A stream may change its sample format, rate or channels on the way (ADTS, chained
    // Ogg): the converter is rebuilt for the new input, the output stays as opened.
    const SwrInput input{f->format, f->sample_rate, f->ch_layout.nb_channels};
    if (swr && !(input == swrInput))
        swr.reset();
    if (!swr) {
        swrInput = input;
        AVChannelLayout inLayout{};
        if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || f->ch_layout.nb_channels == 0)
            av_channel_layout_default(&inLayout, f->ch_layout.nb_channels ? f->ch_layout.nb_channels : info.channels);
        else
            av_channel_layout_copy(&inLayout, &f->ch_layout);
        AVChannelLayout outLayout{};
        av_channel_layout_default(&outLayout, info.channels);
        SwrContext* raw = nullptr;
        const int rc = swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_FLT, info.sample_rate,
                                           &inLayout, static_cast<AVSampleFormat>(f->format),
                                           f->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&inLayout);
        av_channel_layout_uninit(&outLayout);
        swr.reset(raw);
        if (rc < 0 || swr_init(swr.get()) < 0) {
            swr.reset();
            return false;
        }
    }
    const std::size_t keep = pending.size() - pendingAt;
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(pendingAt));
    pendingAt = 0;
    const int room = swr_get_out_samples(swr.get(), f->nb_samples);
    pending.resize(keep + static_cast<std::size_t>(std::max(room, 0)) * static_cast<std::size_t>(info.channels));
    auto* out = reinterpret_cast<std::uint8_t*>(pending.data() + keep);
    const int made = swr_convert(swr.get(), &out, room, const_cast<const std::uint8_t**>(f->extended_data),
                                 f->nb_samples);
    if (made < 0)
        return false;
    pending.resize(keep + static_cast<std::size_t>(made) * static_cast<std::size_t>(info.channels));
    return true;
}

bool SonelleStream::decodeFrame()
{
    while (!failed) {
        const int got = avcodec_receive_frame(cc.get(), frame.get());
        if (got == 0) {
            std::int64_t pts = frame->best_effort_timestamp;
            if (pts == AV_NOPTS_VALUE)
                pts = frame->pts;
            if (originPts == AV_NOPTS_VALUE)
                originPts = pts == AV_NOPTS_VALUE ? 0 : pts;
            if (!positionKnown) {
                if (pts == AV_NOPTS_VALUE)
                    return false;
                position = av_rescale_q(pts - originPts, timeBase, AVRational{1, info.sample_rate});
                positionKnown = true;
            }
            const bool ok = convertFrame();
            av_frame_unref(frame.get());
            if (!ok)
                failed = true;
            return ok;
        }
        if (got == AVERROR_EOF) {
            decoderDrained = true;
            return false;
        }
        if (got != AVERROR(EAGAIN)) {
            failed = true;
            return false;
        }
        if (interrupted.load(std::memory_order_relaxed)) {
            torn = true;
            return false;
        }
        const int read = av_read_frame(fc.get(), packet.get());
        if (read < 0 && interrupted.load()) {
            torn = true;
            return false;
        }
        if (read < 0) {
            avcodec_send_packet(cc.get(), nullptr);  // drain what the decoder holds
            continue;
        }
        if (packet->stream_index == streamIndex) {
            // A damaged packet is dropped; the decoder resynchronises on the next one.
            avcodec_send_packet(cc.get(), packet.get());
        }
        av_packet_unref(packet.get());
    }
    return false;
}

bool SonelleStream::openDemuxer()
{
    cc.reset();
    fc.reset();
    swr.reset();
    // The path names a local file and nothing else: FFmpeg would otherwise read
    // "http://…", "concat:…" or "subfile,…" as protocols, and a playlist-like demuxer
    // could pull in other files or addresses. Only the file protocol and the demuxers of
    // the formats listed above are allowed.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", kDemuxers, 0);
    AVFormatContext* rawFc = avformat_alloc_context();
    if (!rawFc) {
        av_dict_free(&options);
        return false;
    }
    rawFc->interrupt_callback = {interruptCallback, this};
    const std::string url = "file:" + path;
    const int opened = avformat_open_input(&rawFc, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return false;
    fc.reset(rawFc);
    if (avformat_find_stream_info(fc.get(), nullptr) < 0)
        return false;
    const AVCodec* codec = nullptr;
    streamIndex = av_find_best_stream(fc.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (streamIndex < 0 || !codec)
        return false;
    for (unsigned i = 0; i < fc->nb_streams; ++i) {
        if (static_cast<int>(i) != streamIndex)
            fc->streams[i]->discard = AVDISCARD_ALL;
    }
    const AVStream* stream = fc->streams[streamIndex];
    cc.reset(avcodec_alloc_context3(codec));
    if (!cc || avcodec_parameters_to_context(cc.get(), stream->codecpar) < 0)
        return false;
    cc->pkt_timebase = stream->time_base;
    return avcodec_open2(cc.get(), codec, nullptr) == 0;
}

bool SonelleStream::rewind()
{
    // Opened afresh, the demuxer and decoder do exactly what they did the first time
    // (encoder delay, Opus pre-skip, priming), which a jump back to the first packet
    // does not guarantee for every format.
    if (!openDemuxer()) {
        torn = true;  // an interrupted open is tried again by the next seek
        return false;
    }
    pending.clear();
    pendingAt = 0;
    position = 0;
    discard = 0;
    positionKnown = true;
    decoderDrained = false;
    failed = false;
    torn = false;
    return true;
}

bool SonelleStream::seekTo(std::int64_t target)
{
    discard = 0;
    if (interrupted.load())
        return false;
    if (torn && !rewind()) {
        failed = true;
        return false;
    }
    if (!exactTimestamps) {
        // Timestamps after a jump are estimates here: count frames from the start
        // instead. Forwards this goes on from where the stream is.
        if (target < position && !rewind()) {
            failed = true;
            return false;
        }
        discard = target - position;
        return true;
    }

    // Land before the target, learn where from the first frame's timestamp, then drop
    // frames up to the target. The first try starts 100 ms early, so that codecs with a
    // pre-roll (Opus, AAC) have settled by the target; a demuxer that lands after the
    // target is asked again from further back, and finally from the start.
    const AVRational frameBase{1, info.sample_rate};
    const std::int64_t rate = info.sample_rate;
    for (std::int64_t backoff : {rate / 10, rate, 10 * rate}) {
        const std::int64_t from = target - backoff;
        if (from <= 0)
            break;
        const std::int64_t ts = originPts + av_rescale_q(from, frameBase, timeBase);
        if (av_seek_frame(fc.get(), streamIndex, ts, AVSEEK_FLAG_BACKWARD) < 0)
            continue;
        avcodec_flush_buffers(cc.get());
        pending.clear();
        pendingAt = 0;
        decoderDrained = false;
        failed = false;
        positionKnown = false;
        if (decodeFrame() && position <= target) {
            discard = target - position;
            return true;
        }
        if (interrupted.load())
            return false;
    }
    if (!rewind()) {
        failed = true;
        return false;
    }
    discard = target;
    return true;
}

namespace {

// Frames of a Musepack SV8 file, from its stream header: "MPCK", then packets of a
// two-letter key and a size (a big-endian base-128 number, high bit = more follows,
// counting the whole packet); the "SH" packet holds a CRC (4 bytes), the version (1),
// the sample count and the silent samples at the start (both base-128 numbers).
std::int64_t musepack8Length(const char* path)
{
    sonelle::plugin::FilePtr file(std::fopen(path, "rb"));
    unsigned char head[4096];
    const std::size_t size = file ? std::fread(head, 1, sizeof head, file.get()) : 0;
    if (size < 4 || std::memcmp(head, "MPCK", 4) != 0)
        return -1;
    auto number = [&](std::size_t& at, std::int64_t& value) {
        value = 0;
        for (int i = 0; i < 9 && at < size; ++i) {
            const unsigned char byte = head[at++];
            value = (value << 7) | (byte & 0x7F);
            if (!(byte & 0x80))
                return true;
        }
        return false;
    };
    std::size_t at = 4;
    while (at + 2 < size) {
        const std::size_t packet = at;
        const bool header = head[at] == 'S' && head[at + 1] == 'H';
        at += 2;
        std::int64_t packetSize = 0;
        if (!number(at, packetSize) || packetSize < 3)
            return -1;
        if (header) {
            std::int64_t samples = 0;
            std::int64_t silence = 0;
            at += 5;
            if (!number(at, samples) || !number(at, silence) || samples < silence)
                return -1;
            return samples - silence;
        }
        at = packet + static_cast<std::size_t>(packetSize);
    }
    return -1;
}

SonelleStream* openStream(const char* path, SonelleStreamInfo* info)
{
    if (!path || !info)
        return nullptr;
    auto s = std::make_unique<SonelleStream>();
    if (!s->packet || !s->frame)
        return nullptr;
    s->path = path;
    if (!s->openDemuxer())
        return nullptr;
    AVStream* stream = s->fc->streams[s->streamIndex];
    const std::uint32_t channelType = channelTypeOf(stream->codecpar->codec_id, *s->fc, path);
    if (channelType == 0)
        return nullptr;

    s->timeBase = stream->time_base;
    s->info.sample_rate = stream->codecpar->sample_rate;
    s->info.channels = stream->codecpar->ch_layout.nb_channels;
    s->info.channel_type = channelType;
    if (s->info.sample_rate <= 0 || s->info.channels <= 0 || s->info.channels > 64)
        return nullptr;

    // Decode the first frame now: a file that does not decode is refused here, and its
    // timestamp is the origin every later position counts from.
    s->positionKnown = true;
    if (!s->decodeFrame() || s->pending.empty())
        return nullptr;
    static const char* const kExactContainers[] = {"flac", "wv", "tta", "ape", "mov,mp4,m4a,3gp,3g2,mj2", "ogg"};
    s->exactTimestamps = std::any_of(std::begin(kExactContainers), std::end(kExactContainers),
                                     [&](const char* name) { return std::strcmp(s->fc->iformat->name, name) == 0; });

    std::int64_t length = -1;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        length = av_rescale_q(stream->duration, s->timeBase, AVRational{1, s->info.sample_rate});
    } else if (s->fc->duration != AV_NOPTS_VALUE && s->fc->duration > 0) {
        length = av_rescale_q(s->fc->duration, AVRational{1, AV_TIME_BASE}, AVRational{1, s->info.sample_rate});
    }
    // Ogg gives the Opus length with the pre-skip the decoder drops at the start.
    if (stream->codecpar->codec_id == AV_CODEC_ID_OPUS && length > stream->codecpar->initial_padding)
        length -= stream->codecpar->initial_padding;
    if (stream->codecpar->codec_id == AV_CODEC_ID_MUSEPACK8)
        length = musepack8Length(path);  // FFmpeg reads no usable duration from it
    s->info.length_frames = length;

    s->id3v2 = sonelle::plugin::readId3v2Block(path);
    if (stream->codecpar->codec_id == AV_CODEC_ID_FLAC || stream->codecpar->codec_id == AV_CODEC_ID_OPUS) {
        auto entries = entriesOf(s->fc->metadata, commentKey);
        auto more = entriesOf(stream->metadata, commentKey);
        entries.insert(entries.end(), more.begin(), more.end());
        s->comments = commentBlock(entries);
    } else if (channelType == ctype::kWma) {
        auto entries = entriesOf(s->fc->metadata, wmaKey);
        if (s->fc->bit_rate > 0)
            entries.emplace_back("Bitrate", std::to_string(s->fc->bit_rate));
        s->wmaTags = commentBlock(entries);
    }

    *info = s->info;
    return s.release();
}

std::int64_t readStream(SonelleStream* s, float* out, std::int64_t frames)
{
    if (!s || !out || frames < 0)
        return -1;
    const auto channels = static_cast<std::size_t>(s->info.channels);
    // Where the container's length is exact, the audio ends there: the decoder's last
    // frame may carry encoder padding past it (AAC in MP4).
    const std::int64_t end = s->exactTimestamps ? s->info.length_frames : -1;
    std::int64_t written = 0;
    while (written < frames && (end < 0 || s->position < end)) {
        // A seek far into a long file drops everything up to its target here, in this
        // loop: the check lets it be abandoned.
        if (s->interrupted.load(std::memory_order_relaxed))
            return written > 0 ? written : -1;
        std::size_t available = (s->pending.size() - s->pendingAt) / channels;
        if (available == 0) {
            if (!s->decodeFrame()) {
                if ((s->failed || s->interrupted.load()) && written == 0)
                    return -1;
                break;
            }
            continue;
        }
        if (s->discard > 0) {
            const auto drop = static_cast<std::size_t>(std::min<std::int64_t>(s->discard, std::int64_t(available)));
            s->pendingAt += drop * channels;
            s->position += std::int64_t(drop);
            s->discard -= std::int64_t(drop);
            continue;
        }
        std::int64_t room = frames - written;
        if (end >= 0)
            room = std::min(room, end - s->position);
        const auto take = static_cast<std::size_t>(std::min<std::int64_t>(room, std::int64_t(available)));
        std::memcpy(out + written * std::int64_t(channels), s->pending.data() + s->pendingAt, take * channels * sizeof(float));
        s->pendingAt += take * channels;
        s->position += std::int64_t(take);
        written += std::int64_t(take);
    }
    return written;
}

int seekStream(SonelleStream* s, std::int64_t frame)
{
    if (!s || frame < 0)
        return 0;
    return s->seekTo(frame) ? 1 : 0;
}

std::int64_t streamTags(SonelleStream* s, int kind, char* buffer, std::int64_t size)
{
    if (!s)
        return -1;
    const std::string* block = nullptr;
    switch (kind) {
    case SONELLE_TAG_ID3V2: block = &s->id3v2; break;
    case SONELLE_TAG_OGG_COMMENTS: block = &s->comments; break;
    case SONELLE_TAG_WMA: block = &s->wmaTags; break;
    default: return -1;
    }
    return block->empty() ? -1 : copyBlock(*block, buffer, size);
}

void interruptStream(SonelleStream* s, int on)
{
    if (s)
        s->interrupted.store(on != 0);
}

const SonellePlugin kPlugin = sonelle::plugin::describePlugin<SonelleStream>("ffmpeg", kFormats, openStream, readStream,
                                                                             seekStream, streamTags, interruptStream);

}  // namespace

SONELLE_EXPORT_PLUGIN(kPlugin)
