#include "audio/plugin_host.h"

#include "../../plugins/sonelle_plugin.h"

#include <dlfcn.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>

namespace sonelle::audio {

// A plug-in's shared object, mapped for as long as this object lives, with its checked
// description. Immutable once made, so shared freely between threads.
class LoadedPlugin {
public:
    // nullptr unless `path` is a Sonelle plug-in of a supported version.
    static std::shared_ptr<const LoadedPlugin> load(const std::string& path);

    ~LoadedPlugin()
    {
        if (m_handle)
            dlclose(m_handle);
    }
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    const SonellePlugin& api() const { return *m_api; }
    const PluginInfo& info() const { return m_info; }
    const std::string& name() const { return m_name; }
    const std::string& path() const { return m_path; }

    // True when one of the plug-in's patterns matches the file name of `path`.
    bool claims(const std::string& path) const;

private:
    LoadedPlugin(void* handle, const SonellePlugin* api) : m_handle(handle), m_api(api) {}

    void* m_handle;
    const SonellePlugin* m_api;
    PluginInfo m_info;
    std::string m_name;
    std::string m_path;
};

namespace {

constexpr std::uint32_t kMaxFormats = 256;

// Loading a shared object runs its code with the player's rights, so it must be as
// trustworthy as the player: owned by root or by this user, and neither it nor its folder
// writable by anyone else.
bool ownedSafely(const char* path, bool wantFolder)
{
    struct stat st{};
    if (stat(path, &st) != 0)
        return false;
    if (wantFolder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
        return false;
    if (st.st_uid != 0 && st.st_uid != geteuid())
        return false;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The resolved path of a plug-in that may be loaded, else empty. The folder the caller
// named is checked as well as the one the file really lives in, so a link placed in a
// safe folder cannot bring in a file from an open one.
std::string trustedPluginPath(const std::string& path)
{
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved))
        return {};
    const std::string real = resolved;
    if (!ownedSafely(real.c_str(), false) || !ownedSafely(folderOf(real).c_str(), true)
        || !ownedSafely(folderOf(path).c_str(), true))
        return {};
    return real;
}

bool holdsTogether(const SonellePlugin* api)
{
    if (!api || api->magic != SONELLE_PLUGIN_MAGIC || api->abi_version < PluginHost::kOldestAbiVersion
        || api->abi_version > SONELLE_PLUGIN_ABI_VERSION)
        return false;
    if (!api->open || !api->read || !api->seek || !api->length || !api->tags || !api->close)
        return false;
    if (api->format_count > kMaxFormats || (api->format_count > 0 && !api->formats))
        return false;
    for (std::uint32_t i = 0; i < api->format_count; ++i) {
        if (!api->formats[i].name || !api->formats[i].patterns)
            return false;
    }
    return true;
}

std::vector<std::string> splitPatterns(const std::string& patterns)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (from <= patterns.size()) {
        const std::size_t end = std::min(patterns.find(';', from), patterns.size());
        if (end > from)
            parts.push_back(patterns.substr(from, end - from));
        from = end + 1;
    }
    return parts;
}

struct StreamCloser {
    const SonellePlugin* api;
    void operator()(SonelleStream* stream) const { api->close(stream); }
};

// A stream opened by a plug-in. Holds the plug-in mapped while it lives.
class PluginDecoder final : public Decoder {
public:
    PluginDecoder(std::shared_ptr<const LoadedPlugin> plugin, SonelleStream* stream, const SonelleStreamInfo& info,
                  std::int64_t fileSize)
        : m_plugin(std::move(plugin))
        , m_stream(stream, StreamCloser{&m_plugin->api()})
        , m_info(info)
        , m_fileSize(fileSize)
    {
        // Tags are fetched once here, so that tags() may answer from any thread without
        // calling into the plug-in while the decode thread reads.
        for (TagKind kind : {TagKind::Id3v2, TagKind::OggComments, TagKind::WmaTags}) {
            const auto& api = m_plugin->api();
            const std::int64_t size = api.tags(m_stream.get(), static_cast<int>(kind), nullptr, 0);
            if (size < 0 || size > (std::int64_t{64} << 20))
                continue;
            std::string block(static_cast<std::size_t>(size), '\0');
            if (api.tags(m_stream.get(), static_cast<int>(kind), block.data(), size) == size)
                m_tags.emplace(kind, std::move(block));
        }
    }

    Format format() const override { return {m_info.sample_rate, m_info.channels}; }
    std::uint32_t channelType() const override { return m_info.channel_type; }

    long read(float* out, long frames) override
    {
        if (m_failed || m_interrupted.load())
            return -1;
        if (frames <= 0)
            return 0;
        const std::int64_t got = m_plugin->api().read(m_stream.get(), out, frames);
        if (got > frames) {
            m_failed = true;  // a plug-in that writes past `frames` is not trusted again
            return -1;
        }
        if (got < 0) {
            if (!m_interrupted.load())
                m_failed = true;  // an interrupted read is no failure of the stream
            return -1;
        }
        return static_cast<long>(got);
    }

    bool seek(std::int64_t frame) override
    {
        if (m_failed || frame < 0 || m_interrupted.load())
            return false;
        return m_plugin->api().seek(m_stream.get(), frame) == 1;
    }

    // Plug-ins of ABI 1 have no interrupt entry: their call in progress runs to its end,
    // and no further call is made into them while the flag is set.
    void interrupt(bool on) override
    {
        m_interrupted.store(on);
        const SonellePlugin& api = m_plugin->api();
        if (api.abi_version >= 2 && api.interrupt)
            api.interrupt(m_stream.get(), on ? 1 : 0);
    }

    std::int64_t lengthFrames() const override { return m_info.length_frames; }

    std::optional<std::string> tags(TagKind kind) const override
    {
        const auto it = m_tags.find(kind);
        if (it == m_tags.end())
            return std::nullopt;
        return it->second;
    }

    std::int64_t fileSize() const override { return m_fileSize; }

private:
    std::shared_ptr<const LoadedPlugin> m_plugin;
    std::unique_ptr<SonelleStream, StreamCloser> m_stream;  // decode thread only, after open
    const SonelleStreamInfo m_info;
    const std::int64_t m_fileSize;
    std::map<TagKind, std::string> m_tags;  // fixed after construction
    bool m_failed = false;                  // decode thread only
    std::atomic<bool> m_interrupted{false};  // any thread
};

std::unique_ptr<Decoder> openWith(const std::shared_ptr<const LoadedPlugin>& plugin, const std::string& path,
                                  std::int64_t fileSize)
{
    SonelleStreamInfo info{};
    SonelleStream* stream = plugin->api().open(path.c_str(), &info);
    if (!stream)
        return nullptr;
    if (info.sample_rate <= 0 || info.channels <= 0 || info.channels > 64) {
        plugin->api().close(stream);
        return nullptr;
    }
    return std::make_unique<PluginDecoder>(plugin, stream, info, fileSize);
}

}  // namespace

std::shared_ptr<const LoadedPlugin> LoadedPlugin::load(const std::string& path)
{
    const std::string trusted = trustedPluginPath(path);
    if (trusted.empty())
        return nullptr;
    // RTLD_LOCAL keeps each plug-in's symbols to itself, so two plug-ins never clash.
    void* handle = dlopen(trusted.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    std::shared_ptr<LoadedPlugin> plugin(new LoadedPlugin(handle, nullptr));
    auto entry = reinterpret_cast<SonellePluginEntry>(dlsym(handle, SONELLE_PLUGIN_ENTRY));
    if (!entry)
        return nullptr;
    const SonellePlugin* api = entry();
    if (!holdsTogether(api))
        return nullptr;
    plugin->m_api = api;
    plugin->m_name = api->name ? api->name : "";
    plugin->m_path = path;
    for (std::uint32_t i = 0; i < api->format_count; ++i)
        plugin->m_info.formats.push_back({api->formats[i].channel_type, api->formats[i].name, api->formats[i].patterns});
    return plugin;
}

bool LoadedPlugin::claims(const std::string& path) const
{
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (const PluginFormat& format : m_info.formats) {
        for (const std::string& pattern : splitPatterns(format.patterns)) {
            if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0)
                return true;
        }
    }
    return false;
}

PluginHost::PluginHost() = default;
PluginHost::~PluginHost() = default;

std::uint32_t PluginHost::pluginLoad(const std::string& path)
{
    {
        std::lock_guard lock(m_mutex);
        for (const Entry& entry : m_entries) {
            if (entry.plugin->path() == path)
                return entry.handle;
        }
    }
    // Loading runs the object's initialisers: done outside the lock.
    std::shared_ptr<const LoadedPlugin> plugin = LoadedPlugin::load(path);
    if (!plugin)
        return 0;
    std::lock_guard lock(m_mutex);
    const std::uint32_t handle = m_nextHandle++;
    m_entries.push_back({handle, std::move(plugin)});
    return handle;
}

std::shared_ptr<const LoadedPlugin> PluginHost::find(std::uint32_t plugin) const
{
    std::lock_guard lock(m_mutex);
    for (const Entry& entry : m_entries) {
        if (entry.handle == plugin && plugin != 0)
            return entry.plugin;
    }
    return nullptr;
}

std::optional<PluginInfo> PluginHost::pluginGetInfo(std::uint32_t plugin) const
{
    const auto loaded = find(plugin);
    return loaded ? std::optional<PluginInfo>(loaded->info()) : std::nullopt;
}

std::string PluginHost::pluginName(std::uint32_t plugin) const
{
    const auto loaded = find(plugin);
    return loaded ? loaded->name() : std::string();
}

std::string PluginHost::pluginPath(std::uint32_t plugin) const
{
    const auto loaded = find(plugin);
    return loaded ? loaded->path() : std::string();
}

bool PluginHost::pluginFree(std::uint32_t plugin)
{
    std::vector<Entry> freed;  // unmapped after the lock is released
    std::lock_guard lock(m_mutex);
    if (plugin == 0) {
        freed.swap(m_entries);
        return true;
    }
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [plugin](const Entry& entry) { return entry.handle == plugin; });
    if (it == m_entries.end())
        return false;
    freed.push_back(std::move(*it));
    m_entries.erase(it);
    return true;
}

std::vector<std::uint32_t> PluginHost::plugins() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::uint32_t> handles;
    for (const Entry& entry : m_entries)
        handles.push_back(entry.handle);
    return handles;
}

std::unique_ptr<Decoder> PluginHost::openDecoder(const std::string& path) const
{
    std::vector<std::shared_ptr<const LoadedPlugin>> candidates;
    {
        std::lock_guard lock(m_mutex);
        for (const Entry& entry : m_entries)
            candidates.push_back(entry.plugin);
    }
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    std::stable_partition(candidates.begin(), candidates.end(),
                          [&path](const auto& plugin) { return plugin->claims(path); });
    for (const auto& plugin : candidates) {
        if (auto decoder = openWith(plugin, path, static_cast<std::int64_t>(st.st_size)))
            return decoder;
    }
    return nullptr;
}

DecoderFactory PluginHost::decoderFactory() const
{
    return [this](const std::string& path) { return openDecoder(path); };
}

void PluginHost::attach(Library& library)
{
    PluginHost* host = this;
    library.setPluginCalls({[host](const std::string& path) { return host->pluginLoad(path); },
                            [host](std::uint32_t plugin) { return host->pluginGetInfo(plugin); },
                            [host](std::uint32_t plugin) { return host->pluginFree(plugin); }});
    library.setPluginDecoderFactory(decoderFactory());
}

}  // namespace sonelle::audio
