#pragma once

#include "audio/fx_params.h"

#include <array>
#include <memory>
#include <vector>

namespace sonelle::audio {

inline constexpr int kFxSampleRate = 44100;

// One effect's sound processing on interleaved stereo float frames at 44.1 kHz. All
// calls come from the thread that runs the stream's effect chain; apply() hands over a
// parameter record (for the equalizer, one band), process() runs without allocating.
// Delay lines are allocated by the constructor, on the thread that attaches the effect.
class FxDsp {
public:
    virtual ~FxDsp() = default;
    virtual void apply(const FxParams& params) = 0;
    virtual void process(float* stereo, long frames) = 0;
    virtual void reset() = 0;  // forget the past (after a seek)
};

std::unique_ptr<FxDsp> makeFxDsp(FxType type);

// The RBJ peaking filter of a band: gain in dB around `centerHz`, the width in octaves
// (or a quality when `q` > 0). Normalised so that a0 = 1.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};
Biquad peakingBiquad(double centerHz, double gainDb, double bandwidthOctaves, double q, double sampleRate);

// The most bands an equalizer holds.
inline constexpr int kMaxEqBands = 64;

}  // namespace sonelle::audio
