#pragma once

#include "audio/library.h"

namespace sonelle::engine {

// The three stream handles of the player. `Channel` is the one that plays; every
// transport, volume, effect and display operation uses it. `SourceChannel` is the decoder
// feeding it (owned by the tempo stream `Channel`), `PreviousChannel` the stream fading
// out after a track change (its number stays after it is freed, until the next open).
struct PlayerState {
    audio::Handle PreviousChannel = 0;
    audio::Handle Channel = 0;
    audio::Handle SourceChannel = 0;
};

}  // namespace sonelle::engine
