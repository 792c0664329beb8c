/*
 * Rewrites header text as NUL-ended lines with one more NUL to close the block. icyLines leaves
 * that last NUL to its two callers, so the content type can go in front.
 */
#include "audio/stream_headers.h"

namespace sonelle::audio {
namespace {

std::string icyLines(const std::string& icyHeaders)
{
    std::string block;
    std::size_t at = 0;
    while (at < icyHeaders.size()) {
        auto end = icyHeaders.find('\n', at);
        if (end == std::string::npos)
            end = icyHeaders.size();
        std::string line = icyHeaders.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // An empty line or a NUL inside one would read as the end of a header or of the block.
        if (line.empty() || line.find('\0') != std::string::npos)
            continue;
        block += line;
        block += '\0';
    }
    return block;
}

}  // namespace

std::optional<std::string> icyHeaderBlock(const std::string& icyHeaders)
{
    std::string block = icyLines(icyHeaders);
    if (block.empty())
        return std::nullopt;
    // "icy-br:128\r\n" becomes "icy-br:128" and two NULs, 12 bytes; use size(), as c_str() readers
    // stop at the first NUL.
    block += '\0';
    return block;
}

std::optional<std::string> httpHeaderBlock(const std::string& mimeType, const std::string& icyHeaders)
{
    std::string block;
    if (!mimeType.empty() && mimeType.find('\0') == std::string::npos)
        block += "Content-Type: " + mimeType + std::string(1, '\0');
    block += icyLines(icyHeaders);
    if (block.empty())
        return std::nullopt;
    block += '\0';
    return block;
}

}  // namespace sonelle::audio
