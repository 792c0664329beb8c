// Small helpers the shipped plug-ins share, header-only so that each plug-in stays one
// self-contained shared object.
#pragma once

#include "sonelle_plugin.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sonelle::plugin {

// The `tags` call of the ABI: copies `block` into `buffer` as far as `size` allows and
// returns the full size.
inline std::int64_t copyBlock(const std::string& block, char* buffer, std::int64_t size)
{
    if (buffer && size > 0)
        std::memcpy(buffer, block.data(), static_cast<std::size_t>(std::min<std::int64_t>(size, std::ssize(block))));
    return std::ssize(block);
}

// "KEY=value" entries, each ended by NUL, then one more NUL; nothing when empty.
inline std::string commentBlock(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string block;
    for (const auto& [key, value] : entries) {
        block += key;
        block += '=';
        block += value;
        block += '\0';
    }
    if (!block.empty())
        block += '\0';
    return block;
}

inline std::string upperAscii(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

inline bool endsWithNoCase(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size()
        && upperAscii(text.substr(text.size() - suffix.size())) == upperAscii(suffix);
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The ID3v2 block at the start of a file: the 10-byte header, the tag (size given as a
// 28-bit "syncsafe" number in bytes 6..9) and the 10-byte footer when flag 0x10 is set.
// Empty when the file does not start with one.
inline std::string readId3v2Block(const char* path)
{
    FilePtr file(std::fopen(path, "rb"));
    if (!file)
        return {};
    unsigned char header[10];
    if (std::fread(header, 1, sizeof header, file.get()) != sizeof header)
        return {};
    if (std::memcmp(header, "ID3", 3) != 0 || header[3] == 0xFF || header[4] == 0xFF
        || ((header[6] | header[7] | header[8] | header[9]) & 0x80))
        return {};
    const std::size_t tagSize = (std::size_t(header[6]) << 21) | (std::size_t(header[7]) << 14)
        | (std::size_t(header[8]) << 7) | std::size_t(header[9]);
    const std::size_t total = sizeof header + tagSize + ((header[5] & 0x10) ? 10 : 0);
    // The size is the file's word: a tag that claims more than the file holds is none,
    // and nothing is allocated for it.
    if (std::fseek(file.get(), 0, SEEK_END) != 0)
        return {};
    const long fileBytes = std::ftell(file.get());
    if (fileBytes < 0 || total > std::size_t(fileBytes) || std::fseek(file.get(), sizeof header, SEEK_SET) != 0)
        return {};
    std::string block(total, '\0');
    std::memcpy(block.data(), header, sizeof header);
    const std::size_t rest = total - sizeof header;
    if (std::fread(block.data() + sizeof header, 1, rest, file.get()) != rest)
        return {};
    return block;
}

// The description of a plug-in whose stream type (SonelleStream, given as `Stream` once
// it is complete) keeps its SonelleStreamInfo in `info` and is freed with delete.
template <class Stream, std::size_t N>
constexpr SonellePlugin describePlugin(const char* name, const SonellePluginFormat (&formats)[N],
                                       decltype(SonellePlugin::open) open, decltype(SonellePlugin::read) read,
                                       decltype(SonellePlugin::seek) seek, decltype(SonellePlugin::tags) tags)
{
    return SonellePlugin{
        SONELLE_PLUGIN_MAGIC,
        SONELLE_PLUGIN_ABI_VERSION,
        name,
        static_cast<std::uint32_t>(N),
        formats,
        open,
        read,
        seek,
        [](SonelleStream* s) -> std::int64_t { return s ? static_cast<Stream*>(s)->info.length_frames : -1; },
        tags,
        [](SonelleStream* s) { delete static_cast<Stream*>(s); },
    };
}

}  // namespace sonelle::plugin

// Exports the entry point returning `description`.
#define SONELLE_EXPORT_PLUGIN(description)                                                            \
    extern "C" __attribute__((visibility("default"))) const SonellePlugin* sonelle_plugin_entry(void) \
    {                                                                                                 \
        return &(description);                                                                        \
    }
