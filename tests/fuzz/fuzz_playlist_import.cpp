// M3U, M3U8 and PLS lists. The first byte picks the reader; the rest is the list. File
// existence is decided by the path's length, so that both branches run without a disk.

#include "fuzz_input.h"

#include "playlist/playlist_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    sonelle::ImportOptions options;
    options.supportedExtensions = QStringLiteral(".MP1.MP2.MP3.OGG.WAV.FLAC.");
    options.workingFolder = QStringLiteral("/fuzz/work/");
    options.fileExists = [](const QString& path) { return path.size() % 2 == 0; };
    const QByteArray list = sonelle::fuzz::bytesOf(data + 1, size - 1);
    if (data[0] & 1)
        sonelle::plsSongs(list, options);
    else
        sonelle::m3uSongs(list, QStringLiteral("/fuzz/lists/"), options);
    return 0;
}
