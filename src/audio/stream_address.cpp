/*
 * Works out what FFmpeg should open for a station address. The scheme decides the candidates, the
 * path's ending tells a playlist from a stream, and a playlist's text is reduced to one entry,
 * resolved against a base address. Only fetchText does I/O, and it blocks its caller; the rest are
 * string functions that keep no state between calls.
 */
#include "audio/stream_address.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/dict.h>
}

#include <algorithm>
#include <cctype>
#include <map>

namespace sonelle::audio {
namespace {

std::string lower(std::string text)
{
    // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
    // above 127 can be as plain char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool hasScheme(const std::string& entry)
{
    const auto colon = entry.find("://");
    return colon != std::string::npos && colon > 0
           && std::all_of(entry.begin(), entry.begin() + long(colon),
                          [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
}

std::string resolve(const std::string& entry, const std::string& base)
{
    if (hasScheme(entry))
        return entry;
    const auto scheme = base.find("://");
    if (scheme == std::string::npos)
        return entry;
    const auto pathStart = base.find('/', scheme + 3);
    const std::string origin = pathStart == std::string::npos ? base : base.substr(0, pathStart);
    if (!entry.empty() && entry[0] == '/')
        return origin + entry;
    // The query is cut first, so that a slash inside it is not taken for the end of the directory.
    const std::string path = base.substr(0, base.find_first_of("?#"));
    const auto slash = path.rfind('/');
    return (slash == std::string::npos || slash < scheme + 3 ? origin + "/" : path.substr(0, slash + 1)) + entry;
}

struct InterruptContext {
    const std::function<bool()>* interrupted;
};

int interruptCallback(void* opaque)
{
    const auto* context = static_cast<const InterruptContext*>(opaque);
    return (*context->interrupted)() ? 1 : 0;
}

}  // namespace

std::vector<std::string> streamCandidates(const std::string& address)
{
    const std::string low = lower(address);
    // Matched on the lowercase copy but cut from the original, since the path may be
    // case-sensitive.
    if (low.rfind("mms://", 0) == 0)
        return {"mmsh://" + address.substr(6), "mmst://" + address.substr(6)};
    for (const char* scheme : {"http://", "https://", "mmsh://", "mmst://"}) {
        if (low.rfind(scheme, 0) == 0)
            return {address};
    }
    return {};
}

bool isPlaylistAddress(const std::string& address)
{
    std::string path = lower(address.substr(0, address.find_first_of("?#")));
    for (const char* ext : {".pls", ".m3u", ".m3u8"}) {
        const std::string e = ext;
        if (path.size() > e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0)
            return true;
    }
    return false;
}

std::optional<std::string> firstPlaylistEntry(const std::string& text, const std::string& base)
{
    // Sorted by N, so begin() is the lowest number whatever the order of lines; emplace keeps the
    // first of two equal numbers.
    std::map<long, std::string> files;  // PLS: FileN= by N
    std::optional<std::string> firstLine;
    std::size_t at = 0;
    bool first = true;
    // Ends because the last line sets `at` to size + 1. "\r\n" yields an extra empty line, which
    // is skipped.
    while (at <= text.size()) {
        auto end = text.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = trim(text.substr(at, end - at));
        at = end + 1;
        if (first && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line = line.substr(3);
        first = false;
        if (line.empty())
            continue;
        const std::string low = lower(line);
        if (low.rfind("file", 0) == 0 && line.find('=') != std::string::npos) {
            const auto eq = line.find('=');
            const std::string number = line.substr(4, eq - 4);
            // Digits only, and at most nine of them, so stol can neither reject the text nor
            // overflow a 32-bit long.
            if (!number.empty() && std::all_of(number.begin(), number.end(), [](unsigned char c) { return std::isdigit(c); })) {
                const std::string value = trim(line.substr(eq + 1));
                if (!value.empty())
                    files.emplace(std::stol(number.substr(0, 9)), value);
                continue;
            }
        }
        if (!firstLine && line[0] != '#' && line[0] != '[' && line.find('=') == std::string::npos)
            firstLine = line;
        else if (!firstLine && line[0] != '#' && line[0] != '[' && hasScheme(line))
            firstLine = line;
    }
    if (!files.empty())
        return resolve(files.begin()->second, base);
    if (firstLine)
        return resolve(*firstLine, base);
    return std::nullopt;
}

std::optional<std::string> fetchText(const std::string& address, std::size_t limit, int timeoutMs,
                                     const std::function<bool()>& interrupted)
{
    // FFmpeg keeps a pointer to this context while the connection is open, so it must outlive
    // `io`.
    InterruptContext context{&interrupted};
    const AVIOInterruptCB callback{interruptCallback, &context};
    AVDictionary* options = nullptr;
    // The option is in microseconds; widening before the multiplication keeps long timeouts from
    // overflowing int.
    av_dict_set_int(&options, "rw_timeout", std::int64_t(timeoutMs) * 1000, 0);
    av_dict_set(&options, "icy", "0", 0);
    av_dict_set(&options, "protocol_whitelist", kStreamProtocols, 0);
    AVIOContext* io = nullptr;
    const int rc = avio_open2(&io, address.c_str(), AVIO_FLAG_READ, &callback, &options);
    av_dict_free(&options);
    if (rc < 0)
        return std::nullopt;
    std::string text;
    unsigned char buffer[4096];
    while (text.size() < limit && !interrupted()) {
        const int got = avio_read(io, buffer, int(std::min<std::size_t>(sizeof buffer, limit - text.size())));
        if (got <= 0)
            break;
        text.append(reinterpret_cast<const char*>(buffer), std::size_t(got));
    }
    // Asked again after the loop, so that an interrupted fetch gives nullopt and not a partial
    // text.
    const bool stopped = interrupted();
    avio_closep(&io);
    if (stopped)
        return std::nullopt;
    return text;
}

}  // namespace sonelle::audio
