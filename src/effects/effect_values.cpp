/*
 * Keeps the slider positions as integers within their ranges and moves them to and from the
 * settings. A slider's enum value is also its array index and the loop counter in load and save,
 * so the enum's order decides the order of writing. Loading goes through setPosition, which brings
 * a stored value that is out of range to the nearest limit.
 */
#include "effects/effect_values.h"

#include "core/settings_store.h"

#include <algorithm>

namespace sonelle {
namespace {

const QString kSection = QStringLiteral("EQSetting");

// Relies on the bands being contiguous in the enum, as bandSlider does.
bool isBand(EffectSlider slider)
{
    return slider >= EffectSlider::Band0 && slider <= EffectSlider::Band15;
}

}  // namespace

// Each range contains 0, so the initial positions and a reset to 0 pass the clamp unchanged. A
// slider without its own case gets -10..10.
SliderRange sliderRange(EffectSlider slider)
{
    switch (slider) {
    case EffectSlider::Tempo:
        return {-40, 40};
    case EffectSlider::Pitch:
        return {-6, 6};
    case EffectSlider::Reverb:
        return {0, 96};
    case EffectSlider::Echo:
    case EffectSlider::Chorus:
        return {0, 100};
    default:
        return {-10, 10};  // gain, bands, balance
    }
}

QString settingKey(EffectSlider slider)
{
    // Band0 has the enum value 1, after Gain, so Band3 gives 4 - 1 and the key EQ3.
    if (isBand(slider))
        return QStringLiteral("EQ%1").arg(int(slider) - int(EffectSlider::Band0));
    switch (slider) {
    case EffectSlider::Gain:
        return QStringLiteral("Gain");
    case EffectSlider::Balance:
        return QStringLiteral("Balance");
    case EffectSlider::Tempo:
        return QStringLiteral("Tempo");
    case EffectSlider::Pitch:
        return QStringLiteral("Pitch");
    case EffectSlider::Reverb:
        return QStringLiteral("Reverb");
    case EffectSlider::Echo:
        return QStringLiteral("Echo");
    case EffectSlider::Chorus:
        return QStringLiteral("Chorus");
    default:
        return {};
    }
}

void EffectValues::setPosition(EffectSlider slider, int position)
{
    const SliderRange range = sliderRange(slider);
    // A tempo of 55 is stored as 40. The index is not checked, so the slider must be one of the
    // enum's values.
    m_positions[std::size_t(slider)] = std::clamp(position, range.minimum, range.maximum);
}

EffectValues EffectValues::load(const SettingsStore& settings)
{
    const auto number = [&settings](const QString& key) { return settings.number(kSection, key); };
    EffectValues values;
    values.m_enabled = number(QStringLiteral("EQEnabled")) == 1;
    for (int i = 0; i < kSliderCount; ++i)
        values.setPosition(EffectSlider(i), number(settingKey(EffectSlider(i))));
    return values;
}

void EffectValues::save(SettingsStore& settings) const
{
    for (int i = 0; i < kSliderCount; ++i)
        settings.setValue(kSection, settingKey(EffectSlider(i)), m_positions[std::size_t(i)]);
}

}  // namespace sonelle
