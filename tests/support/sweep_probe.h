#pragma once

// A probe for the position of the source being heard: a tone that sweeps up from 300 to
// 1300 Hz over every second of the source, so that the frequency heard tells the source
// time (to well under a millisecond). A change of tempo shows as a jump of that time
// (the time stretch cuts and joins sequences), a pitch change as a jump of the
// frequency, a seek as a jump of the time.

#include "support/synth_decoder.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

namespace sonelle::testing {

constexpr int kSweepRate = 44100;
constexpr double kSweepLowHz = 300;
constexpr double kSweepHzPerSecond = 1000;  // over one second, then again from the low end

// The sweep as a decoder of `frames` frames, 0.25 of full scale.
inline std::unique_ptr<SynthDecoder> sweepDecoder(std::int64_t frames)
{
    return std::make_unique<SynthDecoder>(frames, [](std::int64_t frame) {
        // Phase within the second: a whole number of cycles (800) per second.
        const double u = double(frame % kSweepRate) / kSweepRate;
        return 0.25f * float(std::sin(2 * std::numbers::pi * (kSweepLowHz * u + kSweepHzPerSecond / 2 * u * u)));
    });
}

// The first frame of `signal` (one channel, 44.1 kHz) at or after `from` where the source
// time heard jumps against the time passing by more than `jumpSeconds` in `direction`
// (+1 ahead, -1 back, 0 either), or where the frequency heard moves as much: the start of
// the period in which the jump begins. -1 when none is found before `until`.
long sweepJump(const std::vector<float>& signal, long from, long until, double jumpSeconds, int direction);

}  // namespace sonelle::testing
