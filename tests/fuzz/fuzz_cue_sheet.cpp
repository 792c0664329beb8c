// CUE sheets, with every audio file present and 74 minutes long.

#include "fuzz_input.h"

#include "playlist/cue_sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    sonelle::ImportOptions options;
    options.fileExists = [](const QString&) { return true; };
    options.streamSeconds = [](const QString&) -> std::optional<double> { return 74 * 60.0; };
    sonelle::cueSongs(sonelle::fuzz::bytesOf(data, size), QStringLiteral("/fuzz/sheets/"), options);
    return 0;
}
