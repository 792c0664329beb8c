#pragma once

#include "audio/decoder.h"
#include "audio/library.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sonelle::audio {

class LoadedPlugin;

// The decoder plug-ins of the player (plugins/sonelle_plugin.h): loads shared objects,
// keeps those that are Sonelle plug-ins of a supported ABI version, and opens files
// through them. Handles are non-zero and never reused; a freed or unknown handle fails
// softly. A plug-in freed while streams it opened are still alive stays mapped until the
// last of them is destroyed.
//
// Thread safety: every member may be called from any thread (the list of plug-ins is
// guarded by m_mutex). Decoders it returns follow the Decoder contract.
class PluginHost {
public:
    // The oldest plug-in ABI this host still speaks; the newest is the header's.
    static constexpr std::uint32_t kOldestAbiVersion = 1;

    PluginHost();
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // Loads the plug-in at `path`. Returns its handle, or 0 for a file that is not a
    // Sonelle plug-in of a supported version (another shared object, a file that is no
    // shared object at all, a description that does not hold together) and for a file
    // that is not owned by root or this user, or that is, or whose folder is, writable by
    // group or others. Loading the same file again returns the handle it already has.
    std::uint32_t pluginLoad(const std::string& path);

    // The self-description of a loaded plug-in; nullopt for an unknown handle.
    std::optional<PluginInfo> pluginGetInfo(std::uint32_t plugin) const;
    // The plug-in's own short name ("ffmpeg") and the file it came from; empty for an
    // unknown handle.
    std::string pluginName(std::uint32_t plugin) const;
    std::string pluginPath(std::uint32_t plugin) const;

    // Unloads one plug-in, or every plug-in for 0. False for an unknown handle.
    bool pluginFree(std::uint32_t plugin);

    // Handles of the loaded plug-ins in the order they were loaded.
    std::vector<std::uint32_t> plugins() const;

    // Opens `path` through the first plug-in that accepts it: the plug-ins whose patterns
    // match the file's name first, then the others, each group in load order. nullptr
    // when none does. Called on the thread that creates the stream.
    std::unique_ptr<Decoder> openDecoder(const std::string& path) const;

    // openDecoder as a factory for the audio library. The host must outlive its use.
    DecoderFactory decoderFactory() const;

    // Hands the library this host's plug-in calls and decoder factory, so that its
    // pluginLoad, pluginGetInfo, pluginFree and streamCreateFile reach the plug-ins. The
    // host must outlive the library (whose destructor frees every plug-in).
    void attach(Library& library);

private:
    struct Entry {
        std::uint32_t handle;
        std::shared_ptr<const LoadedPlugin> plugin;
    };

    std::shared_ptr<const LoadedPlugin> find(std::uint32_t plugin) const;

    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;      // guarded by m_mutex, in load order
    std::uint32_t m_nextHandle = 1;    // guarded by m_mutex
};

}  // namespace sonelle::audio
