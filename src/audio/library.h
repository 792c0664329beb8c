#pragma once

#include "audio/decoder.h"
#include "audio/fx_params.h"
#include "audio/network_config.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sonelle::audio {

class Mixer;
class Sink;
class SourceStream;
class TempoStream;
class DecodeThreads;
class EffectChain;
class FxChain;

// A stream handle: non-zero; 0 means failure. Handles are never reused within one
// Library, so a stale handle stays stale.
using Handle = std::uint32_t;

// Flags of streamCreateFile / tempoCreate.
inline constexpr std::uint32_t kStreamDecode = 0x200000;  // a source that only feeds a tempo stream
inline constexpr std::uint32_t kFxFreeSource = 0x10000;   // freeing the tempo stream frees its source

// channelGetData: a 2048-point FFT, 1024 magnitudes.
inline constexpr std::uint32_t kDataFft2048 = 0x80000004;
inline constexpr int kFftBins = 1024;

// The output format of every playable stream and of the mixer.
inline constexpr int kOutputRate = 44100;
inline constexpr int kOutputChannels = 2;

enum class Attribute : std::uint32_t {
    Frequency = 1,        // Hz; the source's rate unless changed (changes speed and pitch)
    Volume = 2,           // 0..1
    Pan = 3,              // -1 (left) .. 1 (right)
    Tempo = 0x10000,      // percent, -95 .. 5000; 0 = original speed
    TempoPitch = 0x10001, // semitones, -60 .. 60
};

// channelIsActive results. A decode stream is Playing until it has decoded its length.
// Stalled is kept for the numbering; an underrun plays silence and stays Playing.
enum class Activity : int { Stopped = 0, Playing = 1, Stalled = 2, Paused = 3 };

// What the output is doing. The null and wav: sinks and the manual clock always run.
enum class OutputState : int {
    Running = 0,  // the device (or the null/wav: sink) pulls the mix
    Idle = 1,     // the device is paused: nothing was in the mix for a while; play resumes it
    Lost = 2,     // the device went away; the mix is pulled at its pace, silently, until it
                  // can be reopened
};

struct ChannelInfo {
    int frequency = 0;  // Hz, the source's own rate
    int channels = 0;
    std::uint32_t channelType = 0;
};

// streamGetFilePosition modes.
enum class FilePosition : int { Current = 0, Download = 1, End = 2 };

// What a plug-in reports about itself.
struct PluginFormat {
    std::uint32_t channelType = 0;
    std::string name;      // display name, UTF-8
    std::string patterns;  // "*.ape" or "*.mp4;*.m4a"
};
struct PluginInfo {
    std::vector<PluginFormat> formats;
};

// The plug-in calls, provided by the plug-in host. The library forwards pluginLoad,
// pluginGetInfo and pluginFree to them; without them the calls fail softly.
struct PluginCalls {
    std::function<std::uint32_t(const std::string& path)> load;  // 0 = not a plug-in
    std::function<std::optional<PluginInfo>(std::uint32_t plugin)> getInfo;
    std::function<bool(std::uint32_t plugin)> free;               // 0 = every plug-in
};
using DecoderFactory = std::function<std::unique_ptr<Decoder>(const std::string& path)>;

struct LibraryOptions {
    // "sdl", "null" or "wav:PATH"; the environment variable SONELLE_AUDIO_OUT overrides
    // it; empty means "sdl". An SDL device that cannot be opened falls back to null.
    std::string output;
    // With a manual clock no sink thread runs: the owner calls renderOutput(), which
    // waits for the decode threads instead of dropping out, so the result is exactly
    // the same on every run and comes as fast as the machine decodes.
    bool manualClock = false;
    // False: SONELLE_AUDIO_OUT is not consulted (the render command picks its own output).
    bool useEnvironment = true;
    // The sound device is paused after this long with no stream in the mix (ms).
    int deviceIdlePauseMs = 5000;
};

// The audio library: decode streams, tempo streams, the mixer and the output sink.
//
// Every call is made from one owner thread (the UI thread, or the render command), except
// the openers that say otherwise; the library runs its own decode threads and the sink's
// thread, and no call waits for a decode thread. Calls on a zero, freed or
// unknown handle fail softly: they return 0 / false / -1 / nullopt and change nothing.
//
// Byte positions and lengths count 16-bit PCM bytes at the source's own rate and channel
// count (44.1 kHz stereo = 176,400 bytes a second).
class Library {
public:
    explicit Library(LibraryOptions options = {});
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // True when an output is running (always true with a manual clock).
    bool ready() const;
    // The sink in use: "sdl", "null" or "wav:PATH".
    std::string outputName() const;
    OutputState outputState() const;
    // Periods in which a playing stream ran dry before its end (see Mixer::underruns).
    std::uint64_t underrunCount() const;
    // Test hook: the sound device goes away as when it is unplugged (no effect on the
    // null and wav: sinks).
    void simulateOutputLoss();

    // Streams.
    // Opens a file with the built-in decoder, then with the plug-in factory. With
    // kStreamDecode the result is a source for tempoCreate; without it, a playable
    // stream that owns its source.
    Handle streamCreateFile(const std::string& path, std::uint32_t flags = kStreamDecode);
    // Opens an internet stream (http, https, mms; a .pls or .m3u address opens the first
    // stream it lists) under the network options. Returns within the time-out, whatever
    // the server does; 0 when it cannot be opened. The stream never blocks the output: a
    // stream that stalls or drops ends like a track.
    Handle streamCreateUrl(const std::string& address, std::uint32_t flags = kStreamDecode);
    void setNetworkConfig(const NetworkConfig& config);
    NetworkConfig networkConfig() const;

    // The decoders streamCreateFile and streamCreateUrl wrap, for a worker thread that
    // opens off the owner thread and hands the result to streamCreateDecoder there. Any
    // thread, also while the owner uses the library: they touch no stream. nullptr when
    // the file or address cannot be opened (a path that is no regular file is not even
    // tried); openUrlDecoder gives up within about 10 ms
    // once *cancel turns true (see NetworkDecoder::open).
    std::unique_ptr<Decoder> openFileDecoder(const std::string& path) const;
    std::unique_ptr<Decoder> openUrlDecoder(const std::string& address, const std::atomic<bool>* cancel = nullptr) const;
    // Wraps any decoder (a network source, a test signal) as a decode stream; 0 when its
    // format is outside isPlayableFormat (every buffer of the stream is sized from it).
    Handle streamCreateDecoder(std::unique_ptr<Decoder> decoder, std::uint32_t flags = kStreamDecode);
    // A playable stream on a decode stream: resampled to 44.1 kHz stereo, tempo, pitch,
    // pan and volume. A source feeds at most one tempo stream.
    Handle tempoCreate(Handle source, std::uint32_t flags = kFxFreeSource);
    // Never waits for a decode thread stuck in a read: the read is interrupted, and a
    // thread that has not left within 20 ms (one that is not stuck leaves in microseconds
    // and is joined) frees the stream itself when it does. (A tempo stream created
    // without kFxFreeSource hands its source back, so its thread is waited for; it leaves
    // at once unless the source ignores interrupts.)
    bool streamFree(Handle stream);

    // Transport (tempo streams only). Play resumes a paused or stopped stream where it
    // stands; with `restart`, or once the stream has ended, it starts from the beginning.
    // State, volume, pan and slide queries take no lock the output thread holds: they
    // answer what the last command or the last mixed period left.
    bool channelPlay(Handle stream, bool restart = false);
    bool channelPause(Handle stream);
    bool channelStop(Handle stream);
    Activity channelIsActive(Handle stream) const;

    // Attributes. Volume and pan slides run in the mixer, sample by sample; slides of
    // the other attributes take the new value at once.
    bool channelSetAttribute(Handle stream, Attribute attribute, float value);
    std::optional<float> channelGetAttribute(Handle stream, Attribute attribute) const;
    bool channelSlideAttribute(Handle stream, Attribute attribute, float value, int durationMs);
    bool channelIsSliding(Handle stream, Attribute attribute) const;

    std::optional<ChannelInfo> channelGetInfo(Handle stream) const;

    // Positions in bytes; -1 on failure. A tempo stream reports the position of what is
    // being heard; a decode stream the position of what it has decoded.
    std::int64_t channelGetPosition(Handle stream) const;
    std::int64_t channelGetLength(Handle stream) const;
    // Lands exactly on the byte position (rounded down to a frame). False past the end and
    // for a source that cannot seek (a live stream). On a tempo stream it answers at once:
    // the stream's decode thread seeks, and the position reads `bytes` until the new
    // position is heard.
    bool channelSetPosition(Handle stream, std::int64_t bytes);
    // Ends a tempo stream at a byte position of its source (0 = the source's end).
    bool channelSetEndPosition(Handle stream, std::int64_t bytes);
    double channelBytes2Seconds(Handle stream, std::int64_t bytes) const;  // < 0 on failure
    std::int64_t channelSeconds2Bytes(Handle stream, double seconds) const;  // -1 on failure

    std::int64_t streamGetFilePosition(Handle stream, FilePosition mode) const;  // -1 on failure
    std::optional<std::string> channelGetTags(Handle stream, TagKind kind) const;

    // kDataFft2048: writes kFftBins magnitudes (0..1 for a full-scale sine) of the sound
    // being heard from the stream and returns kFftBins; -1 on failure.
    int channelGetData(Handle stream, float* out, std::uint32_t flags) const;

    // The effect chain of a tempo stream (nullptr removes it). It runs on the stream's
    // decode thread after tempo and pitch.
    bool channelSetEffectChain(Handle stream, std::shared_ptr<EffectChain> chain);

    // Effects of a tempo stream, run after tempo and pitch in the order of priority
    // (higher first) and, at equal priority, of attaching. The effect handle is 0 on
    // failure and goes stale when the effect is removed or its stream freed. Parameters
    // take one record of the effect's kind (the equalizer one band per call);
    // fxGetParameters answers the record as set (for the equalizer, the band named by
    // the PeakEqParams given), so read-modify-write keeps the other fields.
    Handle channelSetFx(Handle stream, FxType type, int priority);
    bool channelRemoveFx(Handle stream, Handle fx);
    bool fxSetParameters(Handle fx, const FxParams& params);
    bool fxGetParameters(Handle fx, FxParams& params) const;

    // Manual clock only: mixes up to `frames` stereo frames into `out`, waiting for the
    // decode threads, and hands them to the sink. Returns the frames that carried a
    // playing stream (fewer than asked once every stream has ended; the rest is silence).
    long renderOutput(float* out, long frames);

    // Plug-ins.
    void setPluginCalls(PluginCalls calls);
    void setPluginDecoderFactory(DecoderFactory factory);
    std::uint32_t pluginLoad(const std::string& path);
    std::optional<PluginInfo> pluginGetInfo(std::uint32_t plugin) const;
    bool pluginFree(std::uint32_t plugin);

private:
    struct Entry;
    std::shared_ptr<SourceStream> source(Handle handle) const;
    std::shared_ptr<TempoStream> tempo(Handle handle) const;
    Handle addEntry(std::shared_ptr<SourceStream> src, std::shared_ptr<TempoStream> tmp);
    int bytesPerFrame(Handle handle) const;

    LibraryOptions m_options;
    std::string m_outputName;
    std::unique_ptr<Mixer> m_mixer;
    std::unique_ptr<Sink> m_sink;
    bool m_ready = false;

    // Owner thread only.
    std::map<Handle, std::shared_ptr<Entry>> m_entries;
    Handle m_nextHandle = 1;
    struct EffectRef {
        Handle stream;
        int id;  // within the stream's FxChain
    };
    std::map<Handle, std::shared_ptr<FxChain>> m_fxChains;  // by tempo stream
    std::map<Handle, EffectRef> m_effects;                  // by effect handle
    FxChain* chainOf(Handle fx, int* id) const;
    PluginCalls m_pluginCalls;
    // What the openers read; set by the owner, read by any thread.
    mutable std::mutex m_openerLock;
    DecoderFactory m_pluginDecoderFactory;  // guarded by m_openerLock
    NetworkConfig m_networkConfig;          // guarded by m_openerLock
    // The decode threads of streams still running, freed ones included.
    std::shared_ptr<DecodeThreads> m_decodeThreads;
};

}  // namespace sonelle::audio
