#pragma once

#include <optional>
#include <string>

namespace sonelle::audio {

// Header blocks of a network stream: one "Name: value" line per header, each ended by a
// NUL, then an empty line (a second NUL).

// The icy-* lines of `icyHeaders` (FFmpeg's "icy_metadata_headers", lines ended by "\n"
// or "\r\n"); nullopt when there are none.
std::optional<std::string> icyHeaderBlock(const std::string& icyHeaders);

// The HTTP headers known of the response: the content type, then the icy-* lines;
// nullopt when nothing is known.
std::optional<std::string> httpHeaderBlock(const std::string& mimeType, const std::string& icyHeaders);

}  // namespace sonelle::audio
