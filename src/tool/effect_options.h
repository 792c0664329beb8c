#pragma once

#include "audio/library.h"
#include "effects/effect_values.h"
#include "tool/commands.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace sonelle::tool {

// The equalizer window's settings given on a command line (render, play): slider
// positions and a preset, applied as the window applies them when a track opens, and
// tempo, pitch and balance, which stand over the sliders.
struct EffectOptions {
    bool any = false;  // a slider or a preset was given: the effects are switched on
    EffectValues values;
    QString preset;
    QString home;  // the folder holding the presets; empty: the tool's own
    float tempoPercent = 0;
    float pitchSemitones = 0;
    float balance = 0;  // -1 (left) .. 1 (right)

    // Whether the options change the sound at all.
    bool given() const { return any || tempoPercent != 0 || pitchSemitones != 0 || balance != 0; }
};

// Reads the effect option at args[i] (moving i past its value): nullopt when args[i] is
// none of them, else an empty text or the error.
std::optional<QString> parseEffectOption(const QStringList& args, int& i, EffectOptions& effects);

// Sets the bands of `effects.preset` into the values (nothing without a preset); an
// error text when the preset cannot be found.
std::optional<QString> applyPreset(EffectOptions& effects);

// Applies the options to a new tempo stream: SetFX when a slider or a preset was given,
// then tempo, pitch and balance. Owner thread of the stream.
void applyEffects(audio::Library& library, audio::Handle stream, const EffectOptions& effects);

// The synopsis text and the help lines of the effect options.
QString effectSynopsis();
QList<Option> effectOptionHelp();

}  // namespace sonelle::tool
