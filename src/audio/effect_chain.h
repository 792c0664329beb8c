#pragma once

namespace sonelle::audio {

// The effects of one tempo stream (equalizer, reverb, echo, chorus). process() runs on
// the stream's decode thread, after tempo and pitch, on interleaved stereo float frames
// at 44.1 kHz; it may not block or allocate. reset() runs on the same thread after a
// seek, so that no tail of the old position is heard at the new one.
class EffectChain {
public:
    virtual ~EffectChain() = default;
    virtual void process(float* stereo, long frames) = 0;
    virtual void reset() {}
};

}  // namespace sonelle::audio
