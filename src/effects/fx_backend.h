#pragma once

#include "audio/fx_params.h"

#include <cstdint>

namespace sonelle {

using FxHandle = std::uint32_t;  // 0 = none

// What the effects engine needs of the audio library, always on the stream that plays
// now (the tempo stream of the player's current track). Calls on a missing stream or a
// stale handle fail softly: 0 or false, nothing changed. UI thread only.
class FxBackend {
public:
    virtual ~FxBackend() = default;

    virtual FxHandle channelSetFx(audio::FxType type, int priority) = 0;
    virtual bool channelRemoveFx(FxHandle fx) = 0;
    virtual bool fxSetParameters(FxHandle fx, const audio::FxParams& params) = 0;
    // Fills `params` (whose alternative names the record wanted; for the equalizer its
    // lBand names the band) with what the library holds.
    virtual bool fxGetParameters(FxHandle fx, audio::FxParams& params) = 0;

    virtual bool setPan(float pan) = 0;            // -1 (left) .. 1 (right)
    virtual bool setTempo(float percent) = 0;      // tempo change in percent
    virtual bool setPitch(float semitones) = 0;
};

}  // namespace sonelle
