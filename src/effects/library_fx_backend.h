#pragma once

#include "audio/library.h"
#include "effects/fx_backend.h"

#include <functional>

namespace sonelle {

// The effects engine's view of the audio library: every call goes to the stream that
// `channel` names at the moment of the call (the player's current tempo stream; 0 when
// nothing is open, and the calls then fail softly).
class LibraryFxBackend final : public FxBackend {
public:
    LibraryFxBackend(audio::Library& library, std::function<audio::Handle()> channel)
        : m_library(library), m_channel(std::move(channel))
    {
    }

    FxHandle channelSetFx(audio::FxType type, int priority) override
    {
        return m_library.channelSetFx(m_channel(), type, priority);
    }
    bool channelRemoveFx(FxHandle fx) override { return m_library.channelRemoveFx(m_channel(), fx); }
    bool fxSetParameters(FxHandle fx, const audio::FxParams& params) override
    {
        return m_library.fxSetParameters(fx, params);
    }
    bool fxGetParameters(FxHandle fx, audio::FxParams& params) override
    {
        return m_library.fxGetParameters(fx, params);
    }
    bool setPan(float pan) override { return set(audio::Attribute::Pan, pan); }
    bool setTempo(float percent) override { return set(audio::Attribute::Tempo, percent); }
    bool setPitch(float semitones) override { return set(audio::Attribute::TempoPitch, semitones); }

private:
    bool set(audio::Attribute attribute, float value)
    {
        return m_library.channelSetAttribute(m_channel(), attribute, value);
    }

    audio::Library& m_library;
    std::function<audio::Handle()> m_channel;
};

}  // namespace sonelle
