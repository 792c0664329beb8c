// The playlist store file: decoding any bytes, and encoding what was decoded again.

#include "fuzz_input.h"

#include "playlist/store_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = sonelle::fuzz::bytesOf(data, size);
    const auto stored = sonelle::decodeStoreFile(bytes);
    if (stored) {
        const QByteArray again = sonelle::encodeStoreFile(stored->Title, stored->Marked, stored->Songs);
        sonelle::decodeStoreFile(again);
    }
    return 0;
}
