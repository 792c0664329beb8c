#pragma once

#include <cstdint>
#include <variant>

namespace sonelle::audio {

// Effects a channel can carry, in its effect chain in the order they were attached.
enum class FxType : std::uint32_t {
    Chorus = 0,
    Echo = 3,
    Reverb = 8,
    PeakEq = 0x10004,
};

inline constexpr int kAllChannels = -1;

// One band of the peaking equalizer (an RBJ peaking biquad). Setting a band with a new
// lBand defines it; setting it again changes it smoothly while playing.
struct PeakEqParams {
    int lBand = 0;            // band number, 0..
    float fBandwidth = 1.0f;  // octaves (used when fQ is 0)
    float fQ = 0.0f;          // quality; 0 = take fBandwidth
    float fCenter = 1000.0f;  // Hz
    float fGain = 0.0f;       // dB
    int lChannel = kAllChannels;
};

// The room effects, with the defaults a freshly attached effect has.
struct ReverbParams {
    float fInGain = 0.0f;             // dB, -96..0
    float fReverbMix = 0.0f;          // dB, -96 (inaudible)..0
    float fReverbTime = 1000.0f;      // ms, 0.001..3000
    float fHighFreqRTRatio = 0.001f;  // 0.001..0.999
};

struct EchoParams {
    float fWetDryMix = 50.0f;    // percent of the echoed signal, 0..100
    float fFeedback = 50.0f;     // percent fed back, 0..100
    float fLeftDelay = 500.0f;   // ms, 1..2000
    float fRightDelay = 500.0f;  // ms, 1..2000
    bool lPanDelay = false;      // swap the delays between the channels on each echo
};

enum class ChorusWaveform : int { Triangle = 0, Sine = 1 };

struct ChorusParams {
    float fWetDryMix = 50.0f;  // percent, 0..100
    float fDepth = 10.0f;      // percent of the delay modulated, 0..100
    float fFeedback = 25.0f;   // percent, -99..99
    float fFrequency = 1.1f;   // Hz of the modulation, 0..10
    ChorusWaveform lWaveform = ChorusWaveform::Sine;
    float fDelay = 16.0f;      // ms, 0..20
    int lPhase = 90;           // degrees between the left and right modulation
};

using FxParams = std::variant<PeakEqParams, ReverbParams, EchoParams, ChorusParams>;

}  // namespace sonelle::audio
