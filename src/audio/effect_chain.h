#pragma once

namespace sonelle::audio {

// The effects of one tempo stream (equalizer, reverb, echo, chorus). process() runs
// where the stream is mixed (the output's thread, or the caller of a manual-clock
// render), with the mixer lock held, after tempo and pitch and before volume and pan, on
// interleaved stereo float frames at 44.1 kHz; it may not block or allocate. reset()
// runs there too, before the first frames after a seek, so that no tail of the old
// position is heard at the new one.
class EffectChain {
public:
    virtual ~EffectChain() = default;
    virtual void process(float* stereo, long frames) = 0;
    virtual void reset() {}
};

}  // namespace sonelle::audio
