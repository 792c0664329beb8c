// Lyrics files (LRC), read through the player's own file reader.

#include "fuzz_input.h"

#include "lyrics/read_lyrics.h"
#include "playlist/cls_song_array.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const sonelle::fuzz::MemoryFile file(data, size);
    if (!file.ok())
        return 0;
    sonelle::clsSongArray lines;
    sonelle::ReadLyrics(file.path(), lines);
    return 0;
}
