#pragma once

#include "effects/effect_values.h"
#include "effects/fx_backend.h"

#include <functional>

namespace sonelle {

class SettingsStore;

// Applies the effect values to the playing stream: the equalizer window's handlers as
// operations. The window binds its sliders to values() and calls the handlers; a value
// changed through setPosition() is applied only by the handler that follows.
class EffectsEngine {
public:
    // `isStream` tells whether the current track is a network stream (the tempo then
    // stays as it is); `settings` receives EQEnabled at every switch (none: nothing is
    // written, as for a render). The store outlives the engine.
    EffectsEngine(FxBackend& backend, std::function<bool()> isStream, SettingsStore* settings);

    EffectValues& values() { return m_values; }
    const EffectValues& values() const { return m_values; }

    // Attaches equalizer, reverb, echo and chorus (priority 0, in that order) to the
    // stream that plays and applies every value; nothing while the effects are off.
    // The track opener calls it for each new stream.
    void SetFX();
    // Sets one band's gain: -(band position) - (gain position) / 2 dB.
    void UpdateFX(int band, int position);

    // The scroll handler of a slider: applies its current position.
    void scrolled(EffectSlider slider);
    // Right-click on a slider: to 0, then its scroll handler.
    void rightClicked(EffectSlider slider);
    // The on/off box: attaches or removes every effect, and writes EQEnabled at once.
    void setEnabled(bool on);
    // The reset button: every slider to 0 and applied; the on/off state stays.
    void reset();

    FxHandle EqFxHandle = 0;
    FxHandle ReverbFxHandle = 0;
    FxHandle EchoFxHandle = 0;
    FxHandle ChorusFxHandle = 0;

private:
    void applyGain();
    void applyRoomEffect(FxHandle fx, EffectSlider slider);

    FxBackend& m_backend;
    std::function<bool()> m_isStream;
    SettingsStore* m_settings;
    EffectValues m_values;
};

}  // namespace sonelle
