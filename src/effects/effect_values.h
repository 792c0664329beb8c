#pragma once

#include <QString>

#include <array>

namespace sonelle {

class SettingsStore;

// The positions of the equalizer window's sliders: the one store of the effect values.
// Every position is an integer held to its slider's range; setting a position applies
// nothing (the sound follows through EffectsEngine).
enum class EffectSlider {
    Gain,
    Band0, Band1, Band2, Band3, Band4, Band5, Band6, Band7,
    Band8, Band9, Band10, Band11, Band12, Band13, Band14, Band15,
    Balance, Tempo, Pitch, Reverb, Echo, Chorus,
};
inline constexpr int kBandCount = 16;
inline constexpr int kSliderCount = 23;

constexpr EffectSlider bandSlider(int band) { return EffectSlider(int(EffectSlider::Band0) + band); }

struct SliderRange {
    int minimum;
    int maximum;
};
// Gain and bands -10..10 (vertical: the top is the minimum, so a raised thumb reads
// negative), balance -10..10, tempo -40..40 (%), pitch -6..6 (semitones), reverb 0..96,
// echo and chorus 0..100 (%).
SliderRange sliderRange(EffectSlider slider);
// The key of a slider in [EQSetting]: Gain, EQ0..EQ15, Balance, Tempo, Pitch, Reverb,
// Echo, Chorus.
QString settingKey(EffectSlider slider);

// Band centres in Hz; each band is two octaves wide.
inline constexpr std::array<float, kBandCount> kBandCentersHz = {
    55, 77, 110, 156, 220, 311, 440, 622, 880, 1200, 1800, 3500, 5000, 7000, 10000, 14000};
inline constexpr float kBandwidthOctaves = 2.0f;

class EffectValues {
public:
    int position(EffectSlider slider) const { return m_positions[std::size_t(slider)]; }
    // Holds the position to the slider's range.
    void setPosition(EffectSlider slider, int position);

    bool enabled() const { return m_enabled; }
    void setEnabled(bool on) { m_enabled = on; }

    // Reads [EQSetting]: EQEnabled is on only when it reads as the number 1; every
    // position is read leniently (leading number, halves to even, 0 when none) and held
    // to its range.
    static EffectValues load(const SettingsStore& settings);
    // Writes the 22 positions (Gain, EQ0..EQ15, Balance, Tempo, Pitch, Reverb, Echo,
    // Chorus, in that order). EQEnabled is written by the switch, not here.
    void save(SettingsStore& settings) const;

private:
    std::array<int, kSliderCount> m_positions = {};
    bool m_enabled = false;
};

}  // namespace sonelle
