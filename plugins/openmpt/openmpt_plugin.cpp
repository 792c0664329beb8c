// Decoder plug-in on libopenmpt for tracker modules: MOD, XM, IT and S3M. Modules are
// rendered at 44,100 Hz stereo, played once without their loops.

#include "sonelle_plugin.h"

#include "plugin_support.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Module channel types as other players publish them; the player's format-name table
// has no entry for them.
constexpr std::uint32_t kMusicMod = 0x20000;
constexpr std::uint32_t kMusicMtm = 0x20001;
constexpr std::uint32_t kMusicS3m = 0x20002;
constexpr std::uint32_t kMusicXm = 0x20003;
constexpr std::uint32_t kMusicIt = 0x20004;

constexpr int kRate = 44100;
constexpr int kChannels = 2;
// Modules are small; a larger file is not one, whatever its name.
constexpr long long kMaxModuleBytes = 64ll << 20;

const SonellePluginFormat kFormats[] = {
    {kMusicMod, "ProTracker MOD", "*.mod"},
    {kMusicXm, "FastTracker XM", "*.xm"},
    {kMusicIt, "Impulse Tracker IT", "*.it"},
    {kMusicS3m, "Scream Tracker S3M", "*.s3m"},
};

std::uint32_t channelTypeOf(const std::string& type)
{
    if (type == "mod")
        return kMusicMod;
    if (type == "mtm")
        return kMusicMtm;
    if (type == "s3m")
        return kMusicS3m;
    if (type == "xm")
        return kMusicXm;
    if (type == "it" || type == "mptm")
        return kMusicIt;
    return 0;
}

struct ModuleDestroyer {
    void operator()(openmpt_module* m) const { openmpt_module_destroy(m); }
};
using ModulePtr = std::unique_ptr<openmpt_module, ModuleDestroyer>;

std::string metadata(openmpt_module* module, const char* key)
{
    const char* value = openmpt_module_get_metadata(module, key);
    std::string text = value ? value : "";
    openmpt_free_string(value);
    return text;
}

}  // namespace

struct SonelleStream {
    ModulePtr module;
    SonelleStreamInfo info{};
    std::int64_t position = 0;  // frame number of the next frame read() renders
    std::int64_t discard = 0;   // frames to drop after a seek
    std::atomic<bool> interrupted{false};  // any thread: the rendering up to a seek target gives up
};

namespace {

SonelleStream* openStream(const char* path, SonelleStreamInfo* info)
{
    if (!path || !info)
        return nullptr;
    sonelle::plugin::FilePtr file(std::fopen(path, "rb"));
    struct stat st {};
    if (!file || fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0
        || st.st_size > kMaxModuleBytes)
        return nullptr;

    // Probe the head first, so that other files are refused without reading them whole.
    std::vector<char> bytes(std::min<std::size_t>(openmpt_probe_file_header_get_recommended_size(),
                                                  static_cast<std::size_t>(st.st_size)));
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        return nullptr;
    const int probe = openmpt_probe_file_header(OPENMPT_PROBE_FILE_HEADER_FLAGS_MODULES, bytes.data(), bytes.size(),
                                                static_cast<std::uint64_t>(st.st_size), openmpt_log_func_silent,
                                                nullptr, openmpt_error_func_ignore, nullptr, nullptr, nullptr);
    if (probe != OPENMPT_PROBE_FILE_HEADER_RESULT_SUCCESS)
        return nullptr;

    const std::size_t head = bytes.size();
    bytes.resize(static_cast<std::size_t>(st.st_size));
    if (std::fread(bytes.data() + head, 1, bytes.size() - head, file.get()) != bytes.size() - head)
        return nullptr;
    file.reset();

    auto s = std::make_unique<SonelleStream>();
    s->module.reset(openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr,
                                                       openmpt_error_func_ignore, nullptr, nullptr, nullptr,
                                                       nullptr));
    if (!s->module)
        return nullptr;
    const std::uint32_t channelType = channelTypeOf(metadata(s->module.get(), "type"));
    if (channelType == 0)
        return nullptr;
    openmpt_module_set_repeat_count(s->module.get(), 0);

    s->info.sample_rate = kRate;
    s->info.channels = kChannels;
    s->info.channel_type = channelType;
    const double seconds = openmpt_module_get_duration_seconds(s->module.get());
    s->info.length_frames = seconds > 0 ? std::llround(seconds * kRate) : -1;
    *info = s->info;
    return s.release();
}

std::int64_t readStream(SonelleStream* s, float* out, std::int64_t frames)
{
    if (!s || !out || frames < 0)
        return -1;
    std::int64_t written = 0;
    // libopenmpt may render a short tail after the song's end; the stream ends where its
    // reported length does, so that length and audio agree.
    const std::int64_t end = s->info.length_frames;
    while (written < frames && (end < 0 || s->position < end)) {
        if (s->interrupted.load(std::memory_order_relaxed))
            return written > 0 ? written : -1;
        // While dropping after a seek, `out` serves as scratch space (nothing is written
        // yet); then it fills from `written` on.
        const bool dropping = s->discard > 0;
        std::int64_t want = dropping ? std::min(s->discard, frames) : frames - written;
        if (end >= 0)
            want = std::min(want, end - s->position);
        float* to = dropping ? out : out + written * kChannels;
        const auto made = static_cast<std::int64_t>(
            openmpt_module_read_interleaved_float_stereo(s->module.get(), kRate, static_cast<std::size_t>(want), to));
        if (made <= 0)
            break;
        s->position += made;
        if (dropping)
            s->discard -= made;
        else
            written += made;
    }
    return written;
}

int seekStream(SonelleStream* s, std::int64_t frame)
{
    if (!s || frame < 0 || s->interrupted.load())
        return 0;
    // A jump into a module loses the notes still sounding from earlier rows, so the
    // exact sound at a frame only comes from rendering up to it: forwards from here,
    // backwards from the top. Modules render hundreds of times faster than real time.
    const std::int64_t next = s->position + s->discard;
    if (frame < next) {
        openmpt_module_set_position_seconds(s->module.get(), 0.0);
        s->position = 0;
        s->discard = frame;
    } else {
        s->discard += frame - next;
    }
    return 1;
}

std::int64_t streamTags(SonelleStream*, int, char*, std::int64_t)
{
    return -1;
}

void interruptStream(SonelleStream* s, int on)
{
    if (s)
        s->interrupted.store(on != 0);
}

const SonellePlugin kPlugin = sonelle::plugin::describePlugin<SonelleStream>("openmpt", kFormats, openStream, readStream,
                                                                             seekStream, streamTags, interruptStream);

}  // namespace

SONELLE_EXPORT_PLUGIN(kPlugin)
