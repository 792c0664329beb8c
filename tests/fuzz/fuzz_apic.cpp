// ID3v2 tag blocks as the cover lookup reads them for their embedded picture.

#include "fuzz_input.h"

#include "cover/embedded_picture.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView block(reinterpret_cast<const char*>(data), qsizetype(size));
    const sonelle::EmbeddedPicture picture = sonelle::FindEmbeddedPicture(block);
    if (!picture.data.isEmpty()
        && (picture.data.data() < block.data() || picture.data.data() + picture.data.size() > block.data() + block.size()))
        std::abort();
    return 0;
}
