/*
 * Turns the effect options of a command line into slider positions and stream attributes, and puts
 * them on a stream. The calls go in a fixed order: the parser is offered the arguments one by one
 * and collects the values, then the preset is looked up and copied into the equalizer sliders, and
 * last the result is applied to an open stream. All three steps share one EffectOptions, whose
 * `any` flag decides whether the effects engine is used at all. The help texts for these options
 * are built here too.
 */
#include "tool/effect_options.h"

#include "core/app_folders.h"
#include "core/settings_store.h"
#include "core/text_codec.h"
#include "effects/effects_engine.h"
#include "effects/eq_presets.h"
#include "effects/library_fx_backend.h"

#include <algorithm>
#include <cmath>

namespace sonelle::tool {
namespace {

// The slider options, as whole positions.
const struct {
    const char* name;
    EffectSlider slider;
} kSliders[] = {{"--gain", EffectSlider::Gain}, {"--reverb", EffectSlider::Reverb},
                {"--echo", EffectSlider::Echo}, {"--chorus", EffectSlider::Chorus}};

// The stream attributes, as numbers within the library's ranges.
const struct {
    const char* name;
    // Both bounds are themselves allowed values.
    double min;
    double max;
    // Repeats min and max in words, so it has to change together with them.
    const char* range;  // for the error text
    // A pointer to the member lets one loop check and store all three attributes.
    float EffectOptions::*field;
} kAttributes[] = {
    {"--tempo", -95, 5000, "between -95 and 5000 (percent)", &EffectOptions::tempoPercent},
    {"--pitch", -60, 60, "between -60 and 60 (semitones)", &EffectOptions::pitchSemitones},
    {"--balance", -1, 1, "between -1 (left) and 1 (right)", &EffectOptions::balance},
};

// A template because the two tables have different unnamed entry types; an entry only needs a
// `name`.
template <typename Table>
bool named(const Table& table, const QString& arg)
{
    return std::any_of(std::begin(table), std::end(table),
                       [&arg](const auto& entry) { return arg == QLatin1String(entry.name); });
}

// A whole slider position within the slider's range, like the window's sliders.
bool position(const QString& text, EffectSlider slider, int& out)
{
    // `out` is written even when the check fails (0 for text that is no number), so callers use it
    // only after true. Trimming allows spaces after the commas of an --eq list.
    bool ok = false;
    out = text.trimmed().toInt(&ok);
    const SliderRange range = sliderRange(slider);
    return ok && out >= range.minimum && out <= range.maximum;
}

// The band centres and width come from the engine's constants, so the help follows them; the 16
// and the -10..10 are plain text.
QString eqHelp()
{
    QStringList centres;
    for (const float hz : kBandCentersHz)
        centres << QString::number(hz);
    return QStringLiteral("the 16 equalizer sliders, -10..10 each, for the bands at %1 Hz (%2 octaves wide); a "
                          "band's gain is -(its position) - (gain position) / 2 dB, so 6 cuts by 6 dB")
        .arg(centres.join(QStringLiteral(", ")))
        .arg(double(kBandwidthOctaves));
}

}  // namespace

// Gives nullopt when the argument is not an effect option, an empty string when it was taken, and
// otherwise the error text. On success `i` rests on the value, so the caller's loop goes on with
// its usual increment. The value must be a separate argument, the form `parseArguments` produces.
std::optional<QString> parseEffectOption(const QStringList& args, int& i, EffectOptions& effects)
{
    const QString& arg = args[i];
    const bool known = arg == QLatin1String("--eq") || arg == QLatin1String("--preset")
                       || arg == QLatin1String("--home") || named(kSliders, arg) || named(kAttributes, arg);
    if (!known)
        return std::nullopt;
    if (i + 1 >= args.size())
        return QStringLiteral("option %1 needs a value").arg(arg);
    const QString value = args[++i];
    for (const auto& a : kAttributes) {
        if (arg != QLatin1String(a.name))
            continue;
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok || !std::isfinite(number))
            return QStringLiteral("option %1: '%2' is not a number").arg(arg, value);
        if (number < a.min || number > a.max)
            return QStringLiteral("option %1 must be %2").arg(arg, QLatin1String(a.range));
        effects.*a.field = float(number);
        return QString();
    }
    // Returns before `any` is set: the folder only says where presets are looked up and does not
    // switch effects on.
    if (arg == QLatin1String("--home")) {
        effects.home = value;
        return QString();
    }
    // Tempo, pitch and balance have returned above, so they alone leave the engine out. A slider
    // option sets the flag even for position 0.
    effects.any = true;
    if (arg == QLatin1String("--preset")) {
        effects.preset = value;
        return QString();
    }
    if (arg == QLatin1String("--eq")) {
        // split keeps empty parts, so "1,,2" counts as three bands and then fails at the empty
        // one, which is no number.
        const QStringList bands = value.split(u',');
        if (bands.size() != kBandCount)
            return QStringLiteral("option --eq needs 16 positions separated by commas");
        for (int band = 0; band < kBandCount; ++band) {
            int p = 0;
            if (!position(bands[band], bandSlider(band), p))
                return QStringLiteral("option --eq: '%1' is not a position from -10 to 10").arg(bands[band]);
            effects.values.setPosition(bandSlider(band), p);
        }
        return QString();
    }
    // Only slider names get this far, since the check at the top let in nothing else, so one entry
    // matches.
    for (const auto& s : kSliders) {
        if (arg != QLatin1String(s.name))
            continue;
        int p = 0;
        if (!position(value, s.slider, p)) {
            const SliderRange range = sliderRange(s.slider);
            return QStringLiteral("option %1 must be a whole number from %2 to %3")
                .arg(arg).arg(range.minimum).arg(range.maximum);
        }
        effects.values.setPosition(s.slider, p);
    }
    return QString();
}

// Here nullopt means success, also when no preset was asked for; a string is the error text. Call
// it once all options are parsed, because --home may follow --preset. The preset replaces all the
// bands, so it wins over --eq wherever that stood, while gain, reverb, echo and chorus keep their
// positions.
std::optional<QString> applyPreset(EffectOptions& effects)
{
    if (effects.preset.isEmpty())
        return std::nullopt;
    // Without --home the folder is chosen from the executable's own folder.
    const QString home = effects.home.isEmpty() ? chooseAppFolder(QString(), executableFolder()) : effects.home;
    const AppFolders folders = appFoldersAt(home, executableFolder());
    // The tool's own store for the settings of that home; it only reads.
    const SettingsStore settings(folders.SettingsFile);
    EqPresets presets(folders.PresetsFile, codePageSetting(settings), [](const QString&) { return true; });
    presets.LoadEQ();
    // Checked first so that a mistyped name ends in an error that names the file searched, before
    // a slider is touched.
    if (!presets.names().contains(effects.preset))
        return QStringLiteral("no preset named '%1' in %2").arg(effects.preset, folders.PresetsFile);
    const std::array<int, kBandCount> bands = presets.presetBands(effects.preset);
    for (int band = 0; band < kBandCount; ++band)
        effects.values.setPosition(bandSlider(band), bands[std::size_t(band)]);
    return std::nullopt;
}

void applyEffects(audio::Library& library, audio::Handle stream, const EffectOptions& effects)
{
    if (effects.any) {
        // As a track opens with the effects on: SetFX on the new stream. The sliders of
        // tempo, pitch and balance are at 0 here; the options below stand over them.
        LibraryFxBackend backend(library, [stream] { return stream; });
        EffectsEngine engine(backend, [] { return false; }, nullptr);
        // The assignment replaces the engine's whole value set, including its enabled state, so
        // setEnabled has to come after it and before SetFX.
        engine.values() = effects.values;
        engine.values().setEnabled(true);
        engine.SetFX();
    }
    // These three are set even when no option was given, with whatever `effects` holds, and also
    // without the engine.
    library.channelSetAttribute(stream, audio::Attribute::Tempo, effects.tempoPercent);
    library.channelSetAttribute(stream, audio::Attribute::TempoPitch, effects.pitchSemitones);
    library.channelSetAttribute(stream, audio::Attribute::Pan, effects.balance);
}

QString effectSynopsis()
{
    // --home is nested inside --preset because `applyPreset` alone reads it.
    return QStringLiteral("[--tempo P] [--pitch N] [--balance B] [--eq B0,...,B15] [--gain G] [--reverb R] "
                          "[--echo E] [--chorus C] [--preset NAME [--home DIR]]");
}

// Each entry names a value, which makes `parseArguments` demand one and accept the "=" form. The
// names must match those `parseEffectOption` knows: one listed only here would pass the shared
// parser and then come back as nullopt. The attribute ranges repeat the table at the top.
QList<Option> effectOptionHelp()
{
    return {{QStringLiteral("--tempo"), QStringLiteral("P"), QStringLiteral("tempo change in percent (-95..5000)")},
            {QStringLiteral("--pitch"), QStringLiteral("N"), QStringLiteral("pitch change in semitones (-60..60)")},
            {QStringLiteral("--balance"), QStringLiteral("B"), QStringLiteral("balance -1 (left) .. 1 (right)")},
            {QStringLiteral("--eq"), QStringLiteral("B0,...,B15"), eqHelp()},
            {QStringLiteral("--gain"), QStringLiteral("G"), QStringLiteral("the gain slider (-10..10)")},
            {QStringLiteral("--reverb"), QStringLiteral("R"), QStringLiteral("the reverb slider (0..96; mix R - 96 dB)")},
            {QStringLiteral("--echo"), QStringLiteral("E"), QStringLiteral("the echo slider (wet/dry 0..100)")},
            {QStringLiteral("--chorus"), QStringLiteral("C"), QStringLiteral("the chorus slider (wet/dry 0..100)")},
            {QStringLiteral("--preset"), QStringLiteral("NAME"), QStringLiteral("an equalizer preset by name")},
            {QStringLiteral("--home"), QStringLiteral("DIR"), QStringLiteral("the folder holding the presets")}};
}

}  // namespace sonelle::tool
