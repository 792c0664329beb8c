#include "audio/ffmpeg_decoder.h"

#include "audio/ffmpeg_common.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include <sys/stat.h>

namespace sonelle::audio {
namespace {

struct FormatCloser {
    void operator()(AVFormatContext* fc) const { avformat_close_input(&fc); }
};
struct CodecFreer {
    void operator()(AVCodecContext* cc) const { avcodec_free_context(&cc); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Encoder delay and padding of a LAME/Xing "Info" tag, in samples.
struct LameGap {
    int delay = 0;
    int padding = 0;
};

std::uint32_t bigEndian32(const unsigned char* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// The raw ID3v2 block at the start of a file: 10-byte header, syncsafe size, optional
// 10-byte footer.
std::optional<std::string> readId3v2Block(const std::string& path)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return std::nullopt;
    unsigned char header[10];
    if (std::fread(header, 1, 10, file.get()) != 10 || std::memcmp(header, "ID3", 3) != 0)
        return std::nullopt;
    for (int i = 6; i < 10; ++i) {
        if (header[i] & 0x80)
            return std::nullopt;
    }
    std::size_t size = (std::size_t(header[6]) << 21) | (std::size_t(header[7]) << 14)
                       | (std::size_t(header[8]) << 7) | header[9];
    size += 10;
    if (header[5] & 0x10)
        size += 10;
    // The size field can claim up to 256 MiB whatever the file holds: the block is cut to
    // the file before it is allocated (a short read gives the same bytes).
    const long here = std::ftell(file.get());
    if (std::fseek(file.get(), 0, SEEK_END) != 0)
        return std::nullopt;
    const long fileSize = std::ftell(file.get());
    if (fileSize < here || std::fseek(file.get(), here, SEEK_SET) != 0)
        return std::nullopt;
    size = std::min(size, std::size_t(fileSize));
    std::string block(size, '\0');
    std::memcpy(block.data(), header, 10);
    const std::size_t rest = std::fread(block.data() + 10, 1, size - 10, file.get());
    block.resize(10 + rest);
    return block;
}

// Reads the LAME tag of the first MPEG audio frame at `offset` (after any ID3v2 block).
std::optional<LameGap> readLameGap(const std::string& path, std::int64_t offset)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file || std::fseek(file.get(), long(offset), SEEK_SET) != 0)
        return std::nullopt;
    unsigned char buf[4096];
    const std::size_t got = std::fread(buf, 1, sizeof buf, file.get());
    for (std::size_t at = 0; at + 4 < got; ++at) {
        if (buf[at] != 0xFF || (buf[at + 1] & 0xE0) != 0xE0)
            continue;
        const int version = (buf[at + 1] >> 3) & 3;  // 3 = MPEG-1
        const int layer = (buf[at + 1] >> 1) & 3;    // 1 = layer III
        const int mode = (buf[at + 3] >> 6) & 3;     // 3 = mono
        if (version == 1 || layer != 1)
            return std::nullopt;
        const std::size_t sideInfo = version == 3 ? (mode == 3 ? 17 : 32) : (mode == 3 ? 9 : 17);
        std::size_t tag = at + 4 + sideInfo;
        if (tag + 8 > got || (std::memcmp(buf + tag, "Xing", 4) != 0 && std::memcmp(buf + tag, "Info", 4) != 0))
            return std::nullopt;
        const std::uint32_t flags = bigEndian32(buf + tag + 4);
        std::size_t lame = tag + 8;
        if (flags & 1)
            lame += 4;
        if (flags & 2)
            lame += 4;
        if (flags & 4)
            lame += 100;
        if (flags & 8)
            lame += 4;
        if (lame + 24 > got)
            return std::nullopt;
        const unsigned char* gap = buf + lame + 21;
        LameGap result;
        result.delay = (gap[0] << 4) | (gap[1] >> 4);
        result.padding = ((gap[1] & 0x0F) << 8) | gap[2];
        return result;
    }
    return std::nullopt;
}

// A file read forward through a buffer of 64 KiB: walks that look at a few bytes at a
// time, in rising positions, without holding the file.
class ForwardWindow {
public:
    ForwardWindow(std::FILE* file, std::int64_t fileSize) : m_file(file), m_fileSize(fileSize) {}

    // The `count` (at most the window) bytes at `position`, valid until the next call;
    // nullptr when the file ends before them or cannot be read there.
    const unsigned char* bytesAt(std::int64_t position, std::size_t count)
    {
        if (position < 0 || position + std::int64_t(count) > m_fileSize)
            return nullptr;
        if (position < m_start || position + std::int64_t(count) > m_start + std::int64_t(m_length)) {
            if (std::fseek(m_file, long(position), SEEK_SET) != 0)
                return nullptr;
            m_start = position;
            m_length = std::fread(m_buffer, 1, sizeof m_buffer, m_file);
            if (m_length < count)
                return nullptr;
        }
        return m_buffer + (position - m_start);
    }

private:
    std::FILE* m_file;
    std::int64_t m_fileSize;
    std::int64_t m_start = 0;
    std::size_t m_length = 0;
    unsigned char m_buffer[65536];
};

// Samples of an MPEG audio file without a Xing/Info frame, counted from its frame
// headers (the demuxer only estimates them from the bit rate). nullopt when the frames
// cannot be walked (free format, damage).
std::optional<std::int64_t> countMpegSamples(const std::string& path, std::int64_t offset)
{
    static constexpr int kBitrates[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    static constexpr int kRates[3] = {44100, 48000, 32000};

    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0)
        return std::nullopt;
    const long size = std::ftell(file.get());
    if (size <= offset || size > (1L << 30))
        return std::nullopt;
    // Only the 4 header bytes of each frame are looked at: the walk reads the file through
    // a small window instead of holding the whole file.
    ForwardWindow window(file.get(), size);

    std::int64_t at = offset;
    for (const unsigned char* h; (h = window.bytesAt(at, 4)) && !(h[0] == 0xFF && (h[1] & 0xE0) == 0xE0);)
        ++at;
    std::int64_t samples = 0;
    int firstHeader = -1;
    while (const unsigned char* h = window.bytesAt(at, 4)) {
        if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
            break;  // an ID3v1/APE tag or junk after the last frame
        const int header = (h[1] << 8 | h[2]) & 0x1EFC;  // version, layer, rate: constant in a file
        if (firstHeader < 0)
            firstHeader = header;
        else if (header != firstHeader)
            break;
        const int version = (h[1] >> 3) & 3;  // 3 = MPEG-1, 2 = MPEG-2, 0 = MPEG-2.5
        const int layer = 4 - ((h[1] >> 1) & 3);
        const int bitrateIndex = h[2] >> 4;
        const int rateIndex = (h[2] >> 2) & 3;
        const int padding = (h[2] >> 1) & 1;
        if (version == 1 || layer == 4 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
            return std::nullopt;
        const bool v1 = version == 3;
        const int rate = kRates[rateIndex] >> (v1 ? 0 : version == 2 ? 1 : 2);
        const int bitrate = kBitrates[v1 ? 0 : 1][layer - 1][bitrateIndex] * 1000;
        int length;
        int perFrame;
        if (layer == 1) {
            length = (12 * bitrate / rate + padding) * 4;
            perFrame = 384;
        } else if (layer == 2 || v1) {
            length = 144 * bitrate / rate + padding;
            perFrame = 1152;
        } else {
            length = 72 * bitrate / rate + padding;
            perFrame = 576;
        }
        if (at + length > size)
            break;  // a cut last frame is not decoded
        samples += perFrame;
        at += length;
    }
    if (samples == 0)
        return std::nullopt;
    return samples;
}

}  // namespace

std::uint32_t channelTypeOf(const AVFormatContext* fc, const AVCodecParameters* par)
{
    const std::string container = fc->iformat->name;
    switch (par->codec_id) {
    case AV_CODEC_ID_MP1: return ctype::kMp1;
    case AV_CODEC_ID_MP2: return ctype::kMp2;
    case AV_CODEC_ID_MP3: return ctype::kMp3;
    case AV_CODEC_ID_VORBIS: return ctype::kVorbis;
    case AV_CODEC_ID_FLAC: return container == "ogg" ? ctype::kFlacOgg : ctype::kFlac;
    case AV_CODEC_ID_WMAV1:
    case AV_CODEC_ID_WMAV2:
    case AV_CODEC_ID_WMAPRO:
    case AV_CODEC_ID_WMALOSSLESS:
    case AV_CODEC_ID_WMAVOICE: return ctype::kWma;
    default: break;
    }
    if (container.find("aiff") != std::string::npos)
        return ctype::kAiff;
    if (container == "wav" || container == "w64") {
        const AVCodecDescriptor* desc = avcodec_descriptor_get(par->codec_id);
        if (par->codec_id == AV_CODEC_ID_PCM_F32LE || par->codec_id == AV_CODEC_ID_PCM_F64LE)
            return ctype::kWaveFloat;
        if (desc && std::strncmp(desc->name, "pcm_", 4) == 0)
            return ctype::kWavePcm;
        return ctype::kWave;
    }
    return 0;
}

std::string joinMetadata(const AVDictionary* dict, std::string extra)
{
    std::string out;
    const AVDictionaryEntry* e = nullptr;
    while ((e = av_dict_get(dict, "", e, AV_DICT_IGNORE_SUFFIX))) {
        out += e->key;
        out += '=';
        out += e->value;
        out += '\0';
    }
    out += extra;
    out += '\0';
    return out;
}

namespace {

template <typename T>
float toFloat(T v);
template <>
float toFloat(std::uint8_t v) { return (int(v) - 128) / 128.0f; }
template <>
float toFloat(std::int16_t v) { return v / 32768.0f; }
template <>
float toFloat(std::int32_t v) { return float(v / 2147483648.0); }
template <>
float toFloat(float v) { return v; }
template <>
float toFloat(double v) { return float(v); }

template <typename T>
void convertFrames(const AVFrame* frame, bool planar, int channels, long from, long count, float* out)
{
    if (planar && channels == 2) {
        // The common case, interleaved in one pass.
        const T* left = reinterpret_cast<const T*>(frame->extended_data[0]) + from;
        const T* right = reinterpret_cast<const T*>(frame->extended_data[1]) + from;
        for (long i = 0; i < count; ++i) {
            out[2 * i] = toFloat<T>(left[i]);
            out[2 * i + 1] = toFloat<T>(right[i]);
        }
    } else if (planar) {
        for (int c = 0; c < channels; ++c) {
            const T* src = reinterpret_cast<const T*>(frame->extended_data[c]) + from;
            for (long i = 0; i < count; ++i)
                out[i * channels + c] = toFloat<T>(src[i]);
        }
    } else {
        const T* src = reinterpret_cast<const T*>(frame->extended_data[0]) + from * channels;
        for (long i = 0; i < count * channels; ++i)
            out[i] = toFloat<T>(src[i]);
    }
}

}  // namespace

bool convert(const AVFrame* frame, int channels, long from, long count, float* out)
{
    const auto fmt = AVSampleFormat(frame->format);
    const bool planar = av_sample_fmt_is_planar(fmt);
    switch (av_get_packed_sample_fmt(fmt)) {
    case AV_SAMPLE_FMT_U8: convertFrames<std::uint8_t>(frame, planar, channels, from, count, out); return true;
    case AV_SAMPLE_FMT_S16: convertFrames<std::int16_t>(frame, planar, channels, from, count, out); return true;
    case AV_SAMPLE_FMT_S32: convertFrames<std::int32_t>(frame, planar, channels, from, count, out); return true;
    case AV_SAMPLE_FMT_FLT: convertFrames<float>(frame, planar, channels, from, count, out); return true;
    case AV_SAMPLE_FMT_DBL: convertFrames<double>(frame, planar, channels, from, count, out); return true;
    default: return false;
    }
}

// Owned by the stream's decode thread after open(), except the fields fixed at open.
struct FfmpegDecoder::State {
    std::unique_ptr<AVFormatContext, FormatCloser> format;
    std::unique_ptr<AVCodecContext, CodecFreer> codec;
    std::unique_ptr<AVFrame, FrameFreer> frame{av_frame_alloc()};
    std::unique_ptr<AVPacket, PacketFreer> packet{av_packet_alloc()};
    AVStream* stream = nullptr;

    // Fixed at open.
    Format fmt;
    std::uint32_t type = 0;
    std::int64_t startSamples = 0;  // pts of the first sample, in samples (MP3 encoder delay)
    std::int64_t length = -1;
    std::int64_t size = -1;
    // Tag blocks, read at open: the demuxer may rewrite its dictionaries while the decode
    // thread reads, so the owner thread never touches them afterwards.
    std::optional<std::string> id3v2;
    std::optional<std::string> oggComments;
    std::optional<std::string> wmaTags;

    // Any thread: read() and seek() give up while it is set. FFmpeg's I/O checks it
    // through the interrupt callback, the loops that drop samples before a seek target
    // check it themselves.
    std::atomic<bool> interrupted{false};
    static int interruptCallback(void* opaque)
    {
        return static_cast<const State*>(opaque)->interrupted.load(std::memory_order_relaxed) ? 1 : 0;
    }

    // Decode thread.
    long frameUsed = 0;         // samples of `frame` already handed out
    bool frameValid = false;
    bool inputDone = false;     // the demuxer reached its end; the decoder is draining
    bool ended = false;
    std::int64_t nextPosition = 0;       // sample position of the next sample read() returns
    std::optional<std::int64_t> seekTarget;  // drop samples before it once the first frame comes

    int receive();
    std::int64_t framePosition() const;
};

int FfmpegDecoder::State::receive()
{
    for (;;) {
        int rc = avcodec_receive_frame(codec.get(), frame.get());
        if (rc == 0)
            return 0;
        if (rc != AVERROR(EAGAIN))
            return rc;
        if (inputDone)
            return AVERROR_EOF;
        rc = av_read_frame(format.get(), packet.get());
        if (rc < 0) {
            inputDone = true;
            avcodec_send_packet(codec.get(), nullptr);
            continue;
        }
        if (packet->stream_index == stream->index) {
            rc = avcodec_send_packet(codec.get(), packet.get());
            // A damaged packet is skipped; the stream goes on.
            (void)rc;
        }
        av_packet_unref(packet.get());
    }
}

std::int64_t FfmpegDecoder::State::framePosition() const
{
    const std::int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    if (pts == AV_NOPTS_VALUE)
        return nextPosition;
    return av_rescale_q(pts, stream->time_base, AVRational{1, fmt.sampleRate}) - startSamples;
}

std::unique_ptr<FfmpegDecoder> FfmpegDecoder::open(const std::string& path)
{
    // A named pipe or a device would block the open (or the probe) without end.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    auto state = std::make_unique<State>();
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        return nullptr;
    raw->interrupt_callback = {State::interruptCallback, state.get()};
    // A local file only, and only through the demuxers of the built-in formats: a file
    // named like audio that holds a concat or HLS list must not make FFmpeg open other
    // files or addresses.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", "mp3,ogg,wav,aiff,flac,asf", 0);
    const std::string url = "file:" + path;
    const int opened = avformat_open_input(&raw, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return nullptr;
    state->format.reset(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0)
        return nullptr;
    const int index = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0)
        return nullptr;
    state->stream = raw->streams[index];
    const AVCodecParameters* par = state->stream->codecpar;
    state->type = channelTypeOf(raw, par);
    if (state->type == 0 || par->sample_rate <= 0 || par->ch_layout.nb_channels <= 0)
        return nullptr;
    const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
    if (!decoder)
        return nullptr;
    state->codec.reset(avcodec_alloc_context3(decoder));
    if (!state->codec || avcodec_parameters_to_context(state->codec.get(), par) < 0)
        return nullptr;
    state->codec->pkt_timebase = state->stream->time_base;
    if (avcodec_open2(state->codec.get(), decoder, nullptr) < 0)
        return nullptr;
    for (unsigned i = 0; i < raw->nb_streams; ++i) {
        if (int(i) != index)
            raw->streams[i]->discard = AVDISCARD_ALL;
    }

    state->fmt.sampleRate = par->sample_rate;
    state->fmt.channels = par->ch_layout.nb_channels;
    const AVRational perSample{1, par->sample_rate};
    if (state->stream->start_time != AV_NOPTS_VALUE && state->stream->start_time > 0)
        state->startSamples = av_rescale_q(state->stream->start_time, state->stream->time_base, perSample);
    if (state->stream->duration != AV_NOPTS_VALUE && state->stream->duration > 0)
        state->length = av_rescale_q(state->stream->duration, state->stream->time_base, perSample);
    else if (raw->duration != AV_NOPTS_VALUE && raw->duration > 0)
        state->length = av_rescale_q(raw->duration, AV_TIME_BASE_Q, perSample);
    state->id3v2 = readId3v2Block(path);
    const std::string container = raw->iformat->name;
    if (container == "ogg" && state->stream->metadata)
        state->oggComments = joinMetadata(state->stream->metadata);
    if (container == "asf") {
        std::string extra;
        if (!av_dict_get(raw->metadata, "Bitrate", nullptr, 0) && raw->bit_rate > 0)
            extra = "Bitrate=" + std::to_string(raw->bit_rate) + std::string(1, '\0');
        state->wmaTags = joinMetadata(raw->metadata, extra);
    }

    const bool mpeg = par->codec_id == AV_CODEC_ID_MP3 || par->codec_id == AV_CODEC_ID_MP2
                      || par->codec_id == AV_CODEC_ID_MP1;
    if (mpeg) {
        const std::int64_t audioStart = state->id3v2 ? std::int64_t(state->id3v2->size()) : 0;
        if (auto gap = readLameGap(path, audioStart); gap && state->length > 0) {
            // The Xing frame count gives the duration in whole frames; the decoder drops
            // the encoder delay (LAME delay + 529) at the start and the padding at the end.
            state->length -= gap->delay + gap->padding;
        } else if (auto counted = countMpegSamples(path, audioStart)) {
            state->length = *counted - state->startSamples;
        }
    }
    if (raw->pb)
        state->size = avio_size(raw->pb);
    return std::unique_ptr<FfmpegDecoder>(new FfmpegDecoder(std::move(state)));
}

FfmpegDecoder::FfmpegDecoder(std::unique_ptr<State> state) : m_state(std::move(state)) {}
FfmpegDecoder::~FfmpegDecoder() = default;

Decoder::Format FfmpegDecoder::format() const { return m_state->fmt; }
std::uint32_t FfmpegDecoder::channelType() const { return m_state->type; }
std::int64_t FfmpegDecoder::lengthFrames() const { return m_state->length; }
std::int64_t FfmpegDecoder::fileSize() const { return m_state->size; }

long FfmpegDecoder::read(float* out, long frames)
{
    State& s = *m_state;
    const int channels = s.fmt.channels;
    long written = 0;
    while (written < frames && !s.ended) {
        if (s.interrupted.load(std::memory_order_relaxed))
            return written > 0 ? written : -1;
        if (!s.frameValid) {
            const int rc = s.receive();
            if (rc == AVERROR_EOF) {
                s.ended = true;
                break;
            }
            if (rc < 0)
                return written > 0 ? written : -1;
            if (s.frame->ch_layout.nb_channels != channels || s.frame->nb_samples <= 0) {
                av_frame_unref(s.frame.get());  // a frame of another layout cannot be mixed in
                continue;
            }
            s.frameValid = true;
            s.frameUsed = 0;
            if (s.seekTarget) {
                const std::int64_t at = s.framePosition();
                const std::int64_t drop = *s.seekTarget - at;
                if (drop >= s.frame->nb_samples) {
                    s.frameValid = false;
                    av_frame_unref(s.frame.get());
                    continue;
                }
                s.frameUsed = long(std::max<std::int64_t>(0, drop));
                s.nextPosition = at + s.frameUsed;
                s.seekTarget.reset();
            }
        }
        const long available = s.frame->nb_samples - s.frameUsed;
        const long take = std::min(available, frames - written);
        if (!convert(s.frame.get(), channels, s.frameUsed, take, out + written * channels))
            return -1;
        s.frameUsed += take;
        written += take;
        s.nextPosition += take;
        if (s.frameUsed >= s.frame->nb_samples) {
            s.frameValid = false;
            av_frame_unref(s.frame.get());
        }
    }
    return written;
}

bool FfmpegDecoder::seek(std::int64_t frame)
{
    State& s = *m_state;
    if (frame < 0 || (s.length >= 0 && frame > s.length) || s.interrupted.load())
        return false;
    if (s.format->pb)
        s.format->pb->error = 0;  // an interrupted read leaves its error behind
    const AVRational perSample{1, s.fmt.sampleRate};
    // Seek a little before the target so that codecs with a pre-roll (Vorbis, MP3's bit
    // reservoir) decode the target correctly; the samples up to it are dropped.
    const std::int64_t preroll = s.fmt.sampleRate / 10;
    for (std::int64_t back : {preroll, std::int64_t(s.fmt.sampleRate), std::int64_t(-1)}) {
        if (s.interrupted.load())
            return false;
        const std::int64_t from = back < 0 ? 0 : std::max<std::int64_t>(0, frame - back);
        const std::int64_t ts = av_rescale_q(from + s.startSamples, perSample, s.stream->time_base);
        int rc = av_seek_frame(s.format.get(), s.stream->index, ts, AVSEEK_FLAG_BACKWARD);
        if (rc < 0)
            rc = avformat_seek_file(s.format.get(), s.stream->index, INT64_MIN, ts, ts, 0);
        if (rc < 0)
            return false;
        avcodec_flush_buffers(s.codec.get());
        av_frame_unref(s.frame.get());
        s.frameValid = false;
        s.inputDone = false;
        s.ended = false;
        s.seekTarget = frame;
        s.nextPosition = frame;
        // Check where the demuxer landed: past the target means another, earlier try.
        const int rcv = s.receive();
        if (s.interrupted.load())
            return false;
        if (rcv == AVERROR_EOF) {
            s.ended = true;
            return frame >= s.length || s.length < 0;
        }
        if (rcv < 0)
            continue;
        const std::int64_t at = s.framePosition();
        if (at <= frame || back < 0) {
            // Keep the frame: read() drops what lies before the target.
            const std::int64_t drop = frame - at;
            if (drop >= s.frame->nb_samples) {
                av_frame_unref(s.frame.get());
                return true;  // seekTarget still set: read() drops until the target
            }
            s.frameValid = s.frame->ch_layout.nb_channels == s.fmt.channels;
            s.frameUsed = long(std::max<std::int64_t>(0, drop));
            s.nextPosition = at + s.frameUsed;
            s.seekTarget.reset();
            if (!s.frameValid)
                av_frame_unref(s.frame.get());
            return true;
        }
        av_frame_unref(s.frame.get());
    }
    return false;
}

void FfmpegDecoder::interrupt(bool on)
{
    m_state->interrupted.store(on);
}

std::optional<std::string> FfmpegDecoder::tags(TagKind kind) const
{
    switch (kind) {
    case TagKind::Id3v2: return m_state->id3v2;
    case TagKind::OggComments: return m_state->oggComments;
    case TagKind::WmaTags: return m_state->wmaTags;
    default: return std::nullopt;
    }
}

}  // namespace sonelle::audio
