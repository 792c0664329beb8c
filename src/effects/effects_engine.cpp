/*
 * Turns the slider positions in m_values into effect parameters and channel attributes on the
 * backend. scrolled() is the hub: it takes no position but reads the stored one, so a new value
 * must be set before it is called. SetFX creates the four effects and sends all positions again
 * through that same path, and the handles it stores are what later slider moves write to. While
 * the effects are off, SetFX creates nothing.
 */
#include "effects/effects_engine.h"

#include "core/settings_store.h"

#include <utility>

namespace sonelle {

using audio::ChorusParams;
using audio::EchoParams;
using audio::FxParams;
using audio::FxType;
using audio::PeakEqParams;
using audio::ReverbParams;

EffectsEngine::EffectsEngine(FxBackend& backend, std::function<bool()> isStream, SettingsStore* settings)
    : m_backend(backend), m_isStream(std::move(isStream)), m_settings(settings)
{
}

void EffectsEngine::SetFX()
{
    if (!m_values.enabled())
        return;
    // Each effect is created before its slider is sent, since scrolled() writes through the handle
    // stored here.
    EqFxHandle = m_backend.channelSetFx(FxType::PeakEq, 0);
    // Gives each band its centre and width at zero gain. UpdateFX later reads a band back and
    // changes just the gain, so these values have to be in place first; applyGain then sends the
    // real gains.
    for (int band = 0; band < kBandCount; ++band) {
        PeakEqParams flat;
        flat.lBand = band;
        flat.fBandwidth = kBandwidthOctaves;
        flat.fQ = 0.0f;
        flat.fCenter = kBandCentersHz[std::size_t(band)];
        flat.fGain = 0.0f;
        flat.lChannel = audio::kAllChannels;
        m_backend.fxSetParameters(EqFxHandle, flat);
    }
    applyGain();
    ReverbFxHandle = m_backend.channelSetFx(FxType::Reverb, 0);
    scrolled(EffectSlider::Reverb);
    EchoFxHandle = m_backend.channelSetFx(FxType::Echo, 0);
    scrolled(EffectSlider::Echo);
    ChorusFxHandle = m_backend.channelSetFx(FxType::Chorus, 0);
    scrolled(EffectSlider::Chorus);
    scrolled(EffectSlider::Balance);
    scrolled(EffectSlider::Tempo);
    scrolled(EffectSlider::Pitch);
}

void EffectsEngine::UpdateFX(int band, int position)
{
    FxParams params = PeakEqParams{};
    // The band number goes in before the read because it selects which band is fetched, and is set
    // again afterwards so the write goes to that same band.
    std::get<PeakEqParams>(params).lBand = band;
    m_backend.fxGetParameters(EqFxHandle, params);
    auto& eq = std::get<PeakEqParams>(params);
    eq.lBand = band;
    const int gain = m_values.position(EffectSlider::Gain);
    // Raised sliders read negative, so both are negated, and the overall gain counts half: gain -6
    // with band -4 gives 3 + 4 = 7. Dividing by 2.0 keeps the half of an odd gain. The result
    // stays within -15..15.
    eq.fGain = float(double(-gain) / 2.0 - position);
    m_backend.fxSetParameters(EqFxHandle, params);
}

// The gain slider has no parameter of its own; it is part of each band's gain, so moving it means
// sending all the bands again.
void EffectsEngine::applyGain()
{
    for (int band = kBandCount - 1; band >= 0; --band)
        scrolled(bandSlider(band));
}

void EffectsEngine::applyRoomEffect(FxHandle fx, EffectSlider slider)
{
    const int position = m_values.position(slider);
    // The variant must hold the matching structure before the read, and the tests below branch on
    // it. Reading first keeps the effect's other parameters as they are when the mix is written
    // back.
    FxParams params;
    switch (slider) {
    case EffectSlider::Reverb:
        params = ReverbParams{};
        break;
    case EffectSlider::Echo:
        params = EchoParams{};
        break;
    default:
        params = ChorusParams{};
        break;
    }
    if (!m_backend.fxGetParameters(fx, params))
        return;  // no such effect on the stream: nothing to change
    // The reverb mix is in decibels: position 0 gives -96 and position 96 gives 0. Echo and chorus
    // use the position directly as a percentage.
    if (auto* reverb = std::get_if<ReverbParams>(&params))
        reverb->fReverbMix = float(position - 96);
    else if (auto* echo = std::get_if<EchoParams>(&params))
        echo->fWetDryMix = float(position);
    else if (auto* chorus = std::get_if<ChorusParams>(&params))
        chorus->fWetDryMix = float(position);
    m_backend.fxSetParameters(fx, params);
}

void EffectsEngine::scrolled(EffectSlider slider)
{
    const int position = m_values.position(slider);
    switch (slider) {
    case EffectSlider::Gain:
        applyGain();
        break;
    case EffectSlider::Balance:
        // Maps -10..10 to a pan of -1..1, so 5 gives 0.5.
        m_backend.setPan(float(position / 10.0));
        break;
    case EffectSlider::Tempo:
        // For a stream the tempo is not sent, but the position stays stored and goes out the next
        // time this runs for a song that is not a stream.
        if (!m_isStream())
            m_backend.setTempo(float(position));
        break;
    case EffectSlider::Pitch:
        m_backend.setPitch(float(position));
        break;
    case EffectSlider::Reverb:
        applyRoomEffect(ReverbFxHandle, slider);
        break;
    case EffectSlider::Echo:
        applyRoomEffect(EchoFxHandle, slider);
        break;
    case EffectSlider::Chorus:
        applyRoomEffect(ChorusFxHandle, slider);
        break;
    default:  // a band
        UpdateFX(int(slider) - int(EffectSlider::Band0), position);
        break;
    }
}

void EffectsEngine::rightClicked(EffectSlider slider)
{
    m_values.setPosition(slider, 0);
    scrolled(slider);
}

void EffectsEngine::setEnabled(bool on)
{
    // The flag comes first because SetFX returns at once while it is off.
    m_values.setEnabled(on);
    if (on) {
        SetFX();
    } else {
        for (const FxHandle fx : {EqFxHandle, ReverbFxHandle, EchoFxHandle, ChorusFxHandle})
            m_backend.channelRemoveFx(fx);
        // Pan, tempo and pitch belong to the channel and not to an effect, so removing the effects
        // leaves them in force and they are zeroed separately. The stored positions are untouched,
        // which lets switching on again restore them.
        m_backend.setPan(0.0f);
        m_backend.setTempo(0.0f);
        m_backend.setPitch(0.0f);
    }
    if (m_settings)
        m_settings->setValue(QStringLiteral("EQSetting"), QStringLiteral("EQEnabled"), on ? 1 : 0);
}

void EffectsEngine::reset()
{
    // Gain and bands are zeroed without sending, and the single scrolled(Gain) at the end sends
    // the sixteen bands once. Going through rightClicked for these sliders would take 32 band
    // updates: 16 for the gain and one for each band.
    m_values.setPosition(EffectSlider::Gain, 0);
    for (int band = 0; band < kBandCount; ++band)
        m_values.setPosition(bandSlider(band), 0);
    for (const EffectSlider slider : {EffectSlider::Balance, EffectSlider::Tempo, EffectSlider::Pitch,
                                      EffectSlider::Reverb, EffectSlider::Echo, EffectSlider::Chorus})
        rightClicked(slider);
    scrolled(EffectSlider::Gain);
}

}  // namespace sonelle
