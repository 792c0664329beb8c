#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace sonelle::audio {

// Channel types a stream reports (the values the format-name table keys on).
namespace ctype {
inline constexpr std::uint32_t kVorbis = 0x10002;
inline constexpr std::uint32_t kMp1 = 0x10003;
inline constexpr std::uint32_t kMp2 = 0x10004;
inline constexpr std::uint32_t kMp3 = 0x10005;
inline constexpr std::uint32_t kAiff = 0x10006;
inline constexpr std::uint32_t kWma = 0x10300;
inline constexpr std::uint32_t kWavPack = 0x10500;
inline constexpr std::uint32_t kMonkeys = 0x10700;
inline constexpr std::uint32_t kFlac = 0x10900;
inline constexpr std::uint32_t kFlacOgg = 0x10901;
inline constexpr std::uint32_t kMusepack = 0x10A00;
inline constexpr std::uint32_t kAac = 0x10B00;
inline constexpr std::uint32_t kAacMp4 = 0x10B01;
inline constexpr std::uint32_t kM4a = 0x10E00;
inline constexpr std::uint32_t kTta = 0x10F00;
inline constexpr std::uint32_t kAc3 = 0x11000;
inline constexpr std::uint32_t kWave = 0x40000;
inline constexpr std::uint32_t kWavePcm = 0x50001;
inline constexpr std::uint32_t kWaveFloat = 0x50003;
}  // namespace ctype

// Tag kinds of a stream.
enum class TagKind : int {
    Id3v2 = 1,        // the ID3v2 block at the start of a file, raw bytes
    OggComments = 2,  // "KEY=value" lines, each ended by NUL, then an empty line
    HttpHeaders = 3,  // header lines, each ended by NUL, then an empty line
    IcyHeaders = 4,   // "icy-…" header lines, each ended by NUL, then an empty line
    StreamTitle = 5,  // "StreamTitle='…';…" metadata text
    WmaTags = 8,      // "KEY=value" lines, each ended by NUL, then an empty line
};

// One open source of PCM: a file opened by the built-in decoder or by a plug-in, or a
// network stream. Only the stream's decode thread calls read() and seek(); format(),
// channelType() and lengthFrames() are fixed once open() succeeded and may be read from
// any thread; tags() may be called from any thread (implementations that update tags
// while playing guard them).
class Decoder {
public:
    virtual ~Decoder() = default;

    struct Format {
        int sampleRate = 0;  // Hz, the source's own rate
        int channels = 0;
    };
    virtual Format format() const = 0;
    virtual std::uint32_t channelType() const = 0;

    // Decodes up to `frames` interleaved float frames (-1..1) into `out`. Returns the
    // frames written; 0 at the end of the source; -1 on an error that ends the stream.
    // May block on file or network I/O, never on the output.
    virtual long read(float* out, long frames) = 0;

    // Moves so that the next read() starts exactly at `frame` (frames at the source's
    // rate from the start of the audio). False when the source cannot seek there.
    virtual bool seek(std::int64_t frame) = 0;

    // Total frames at the source's rate; -1 when unknown (a live stream).
    virtual std::int64_t lengthFrames() const = 0;

    // The tag block of a kind, as bytes laid out as TagKind says; nullopt when the
    // source has none of that kind.
    virtual std::optional<std::string> tags(TagKind kind) const = 0;

    // Size of the file in bytes; -1 for a source that is not a file.
    virtual std::int64_t fileSize() const { return -1; }

    // False for a source that cannot seek at all (a live stream): seek() always fails.
    // Fixed once open() succeeded; any thread.
    virtual bool seekable() const { return true; }

    // Any thread, also while read() or seek() runs on the decode thread. With `on`, the
    // read or seek in progress and every later one give up soon: read() returns the
    // frames it has (0 or -1 when none), seek() returns false, leaving the position
    // undefined until the next successful seek. interrupt(false) lets calls work again
    // (a source that cannot resume, a network stream, stays stopped). A decoder whose
    // calls are always short may ignore it.
    virtual void interrupt(bool on) { (void)on; }
};

// The formats a stream may have: 1 kHz to 768 kHz, 1 to 64 channels. Headers and
// plug-ins are outside input and every buffer of a stream is sized from its format, so a
// decoder reporting anything else is refused before a stream is made of it.
inline constexpr int kMinSampleRate = 1000;
inline constexpr int kMaxSampleRate = 768000;
inline constexpr int kMaxChannels = 64;

inline bool isPlayableFormat(const Decoder::Format& format)
{
    return format.sampleRate >= kMinSampleRate && format.sampleRate <= kMaxSampleRate && format.channels >= 1
        && format.channels <= kMaxChannels;
}

}  // namespace sonelle::audio
