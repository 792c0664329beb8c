#pragma once

namespace sonelle::audio {

// The network options of the library (the player sets them once at start-up).
struct NetworkConfig {
    // An address of a .pls or .m3u playlist opens the first stream it lists.
    bool followPlaylists = true;
    // Percent of the buffer to fill before a stream starts; 0 starts at once.
    int prebufferPercent = 0;
    // Decoded audio kept ahead of playback, in milliseconds.
    int bufferMs = 4000;
    // Bound of every open and every read, in milliseconds.
    int timeoutMs = 8000;
};

}  // namespace sonelle::audio
