#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sonelle::audio {

using Clock = std::chrono::steady_clock;

// The addresses FFmpeg is asked to open for a station address, in order: mms:// is not a
// protocol of its own, so it is tried as mmsh:// and then as mmst://. Empty for a scheme
// other than http, https and mms.
std::vector<std::string> streamCandidates(const std::string& address);

// The protocols a station may use, redirects included: a server cannot send the player
// to a local file or a device.
inline constexpr const char* kStreamProtocols = "http,https,tcp,tls,mmsh,mmst";

// True when the address names a .pls, .m3u or .m3u8 playlist (its path, not its query).
bool isPlaylistAddress(const std::string& address);

// The first stream address a playlist text lists: File1= (or the lowest FileN=) of a
// PLS, the first line that is not a comment of an M3U. A relative entry is resolved
// against `base`. nullopt when it lists none.
std::optional<std::string> firstPlaylistEntry(const std::string& text, const std::string& base);

// Fetches up to `limit` bytes of an address with FFmpeg's protocols. `interrupted` is
// polled while it waits and ends the fetch when it returns true. nullopt on failure.
std::optional<std::string> fetchText(const std::string& address, std::size_t limit, int timeoutMs,
                                     const std::function<bool()>& interrupted);

}  // namespace sonelle::audio
