// What a server sends besides audio: the ICY header lines become a header block, which
// the player reads back for its information line; WMA tag blocks likewise. The first
// byte splits the input into the content type and the header text.

#include "fuzz_input.h"

#include "audio/stream_headers.h"
#include "engine/info_text.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t split = std::min<std::size_t>(data[0], text.size());
    const std::string mime = text.substr(0, split);
    const std::string icy = text.substr(split);
    for (const auto& block : {sonelle::audio::icyHeaderBlock(icy), sonelle::audio::httpHeaderBlock(mime, icy)}) {
        if (!block)
            continue;
        const QByteArray bytes(block->data(), qsizetype(block->size()));
        sonelle::engine::TagBlockText(bytes);
        const auto headers = sonelle::engine::ParseStreamHeaders(bytes);
        sonelle::engine::StreamInfoText(headers, QStringLiteral("Stereo"), 44100);
    }
    const QByteArray raw(reinterpret_cast<const char*>(data), qsizetype(size));
    sonelle::engine::StreamInfoText(sonelle::engine::ParseStreamHeaders(raw), QStringLiteral("Mono"), 22050);
    sonelle::engine::WmaInfoText(sonelle::engine::ParseWmaTags(raw), QStringLiteral("Stereo"), 44100);
    return 0;
}
