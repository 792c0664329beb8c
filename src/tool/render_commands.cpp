// sonelle-tool render: a file through the player's playback pipeline into a 16-bit
// 44.1 kHz stereo WAV, faster than real time.

#include "audio/library.h"
#include "audio/plugin_host.h"
#include "audio/render_job.h"
#include "core/app_folders.h"
#include "core/settings_store.h"
#include "core/text_codec.h"
#include "effects/effects_engine.h"
#include "effects/eq_presets.h"
#include "effects/library_fx_backend.h"
#include "engine/engine_start.h"
#include "tool/commands.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace sonelle::tool {
namespace {

struct NumberOption {
    const char* name;
    double min;
    double max;
    const char* range;  // for the error text
};

constexpr NumberOption kOptions[] = {
    {"--start", 0, 1e9, "0 or more (seconds)"},
    {"--end", 0, 1e9, "more than 0 (seconds)"},
    {"--tempo", -95, 5000, "between -95 and 5000 (percent)"},
    {"--pitch", -60, 60, "between -60 and 60 (semitones)"},
    {"--balance", -1, 1, "between -1 (left) and 1 (right)"},
    {"--seconds", 0, 1e9, "more than 0"},
};

// The equalizer window's settings for a render: slider positions, applied as the
// window applies them when a track opens.
struct EffectOptions {
    bool any = false;
    EffectValues values;
    QString preset;
    QString home;
};

// Reads one effect option at args[i] (moving i past its value); nullopt when args[i] is
// not one, else an empty text or the error.
std::optional<QString> parseEffectOption(const QStringList& args, int& i, EffectOptions& effects)
{
    const QString& arg = args[i];
    const struct {
        const char* name;
        EffectSlider slider;
    } sliders[] = {{"--gain", EffectSlider::Gain}, {"--reverb", EffectSlider::Reverb},
                   {"--echo", EffectSlider::Echo}, {"--chorus", EffectSlider::Chorus}};
    const bool known = arg == QLatin1String("--eq") || arg == QLatin1String("--preset")
                       || arg == QLatin1String("--home")
                       || std::any_of(std::begin(sliders), std::end(sliders),
                                      [&arg](const auto& s) { return arg == QLatin1String(s.name); });
    if (!known)
        return std::nullopt;
    if (i + 1 >= args.size())
        return QStringLiteral("option %1 needs a value").arg(arg);
    const QString value = args[++i];
    if (arg == QLatin1String("--home")) {
        effects.home = value;
        return QString();
    }
    effects.any = true;
    if (arg == QLatin1String("--preset")) {
        effects.preset = value;
        return QString();
    }
    // Whole slider positions, held to each slider's range like the window's sliders.
    const auto position = [](const QString& text, EffectSlider slider, int& out) {
        bool ok = false;
        out = text.trimmed().toInt(&ok);
        const SliderRange range = sliderRange(slider);
        return ok && out >= range.minimum && out <= range.maximum;
    };
    if (arg == QLatin1String("--eq")) {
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
    for (const auto& s : sliders) {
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

// Fills `request`; an error text on a wrong command line.
std::optional<QString> parse(const QStringList& args, audio::RenderRequest& request, bool& json,
                             EffectOptions& effects)
{
    QStringList positional;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--json")) {
            json = true;
            continue;
        }
        if (auto error = parseEffectOption(args, i, effects)) {
            if (!error->isEmpty())
                return error;
            continue;
        }
        if (!arg.startsWith(QLatin1String("--"))) {
            positional << arg;
            continue;
        }
        const NumberOption* option = nullptr;
        for (const NumberOption& candidate : kOptions) {
            if (arg == QLatin1String(candidate.name))
                option = &candidate;
        }
        if (!option)
            return QStringLiteral("unknown option %1").arg(arg);
        if (i + 1 >= args.size())
            return QStringLiteral("option %1 needs a value").arg(arg);
        bool ok = false;
        const double value = args[++i].toDouble(&ok);
        if (!ok || !std::isfinite(value))
            return QStringLiteral("option %1: '%2' is not a number").arg(arg, args[i]);
        const bool positive = arg == QLatin1String("--end") || arg == QLatin1String("--seconds");
        if (value < option->min || value > option->max || (positive && value <= 0))
            return QStringLiteral("option %1 must be %2").arg(arg, QLatin1String(option->range));
        if (arg == QLatin1String("--start"))
            request.startSeconds = value;
        else if (arg == QLatin1String("--end"))
            request.endSeconds = value;
        else if (arg == QLatin1String("--tempo"))
            request.tempoPercent = float(value);
        else if (arg == QLatin1String("--seconds"))
            request.seconds = value;
        else if (arg == QLatin1String("--pitch"))
            request.pitchSemitones = float(value);
        else
            request.balance = float(value);
    }
    if (positional.size() != 2)
        return QStringLiteral("usage: sonelle-tool render IN OUT.wav [--start S] [--end E] [--tempo P] "
                              "[--pitch N] [--balance B] [--seconds N] [--eq B0,...,B15] [--gain G] "
                              "[--reverb R] [--echo E] [--chorus C] [--preset NAME [--home DIR]]");
    request.input = QFile::encodeName(positional[0]).toStdString();
    request.output = QFile::encodeName(positional[1]).toStdString();
    return std::nullopt;
}

// Sets the preset's bands into the values; an error text when it cannot be found.
std::optional<QString> applyPreset(EffectOptions& effects)
{
    const QString home = effects.home.isEmpty() ? chooseAppFolder(QString(), executableFolder()) : effects.home;
    const AppFolders folders = appFoldersAt(home, executableFolder());
    // The tool's own store for the settings of that home; it only reads.
    const SettingsStore settings(folders.SettingsFile);
    EqPresets presets(folders.PresetsFile, codePageSetting(settings), [](const QString&) { return true; });
    presets.LoadEQ();
    if (!presets.names().contains(effects.preset))
        return QStringLiteral("no preset named '%1' in %2").arg(effects.preset, folders.PresetsFile);
    const std::array<int, kBandCount> bands = presets.presetBands(effects.preset);
    for (int band = 0; band < kBandCount; ++band)
        effects.values.setPosition(bandSlider(band), bands[std::size_t(band)]);
    return std::nullopt;
}

int runRender(const QStringList& args)
{
    audio::RenderRequest request;
    bool json = false;
    EffectOptions effects;
    if (auto error = parse(args, request, json, effects))
        return fail(*error, kUsageError);
    if (!effects.preset.isEmpty()) {
        if (auto error = applyPreset(effects))
            return fail(*error);
    }
    if (effects.any) {
        // As a track opens with the effects on: SetFX on the new stream. The tempo,
        // pitch and balance options then stand over the sliders, which are at 0 here.
        request.onStream = [&effects, request](audio::Library& library, audio::Handle stream) {
            LibraryFxBackend backend(library, [stream] { return stream; });
            EffectsEngine engine(backend, [] { return false; }, nullptr);
            engine.values() = effects.values;
            engine.values().setEnabled(true);
            engine.SetFX();
            library.channelSetAttribute(stream, audio::Attribute::Tempo, request.tempoPercent);
            library.channelSetAttribute(stream, audio::Attribute::TempoPitch, request.pitchSemitones);
            library.channelSetAttribute(stream, audio::Attribute::Pan, request.balance);
        };
    }
    // The player's plug-ins, from the Plugin folder beside the programs; the host
    // outlives the render's library.
    audio::PluginHost plugins;
    const audio::RenderResult result = audio::renderFile(request, [&plugins](audio::Library& library) {
        plugins.attach(library);
        engine::StartEngine(library, executableFolder() + QStringLiteral("Plugin/"));
    });
    if (!result.ok)
        return fail(QString::fromStdString(result.error));
    const double seconds = double(result.frames) / audio::kOutputRate;
    if (json) {
        const QJsonObject object{{QStringLiteral("file"), QFile::decodeName(request.output.c_str())},
                                 {QStringLiteral("frames"), qint64(result.frames)},
                                 {QStringLiteral("seconds"), seconds}};
        std::fputs(QJsonDocument(object).toJson(QJsonDocument::Compact).append('\n').constData(), stdout);
    } else {
        std::printf("%s: %.3f s (%lld frames at 44100 Hz)\n", request.output.c_str(), seconds,
                    static_cast<long long>(result.frames));
    }
    return 0;
}

const CommandRegistration kRender({QStringLiteral("render"),
                                   QStringLiteral("render IN OUT.wav [--start S] [--end E] [--tempo P] "
                                                  "[--pitch N] [--balance B] [--seconds N] [--eq B0,...,B15] "
                                                  "[--gain G] [--reverb R] [--echo E] [--chorus C] "
                                                  "[--preset NAME [--home DIR]]"),
                                   QStringLiteral("play a file or stream address through the playback pipeline into a "
                                                  "44.1 kHz 16-bit WAV"),
                                   runRender,
                                   {{QStringLiteral("--start"), QStringLiteral("S"), QStringLiteral("start at S seconds")},
                                    {QStringLiteral("--end"), QStringLiteral("E"), QStringLiteral("end at E seconds")},
                                    {QStringLiteral("--tempo"), QStringLiteral("P"), QStringLiteral("tempo change in percent (-95..5000)")},
                                    {QStringLiteral("--pitch"), QStringLiteral("N"), QStringLiteral("pitch change in semitones (-60..60)")},
                                    {QStringLiteral("--balance"), QStringLiteral("B"), QStringLiteral("balance -1 (left) .. 1 (right)")},
                                    {QStringLiteral("--seconds"), QStringLiteral("N"), QStringLiteral("render at most N seconds")},
                                    {QStringLiteral("--eq"), QStringLiteral("B0,...,B15"), QStringLiteral("the 16 equalizer sliders")},
                                    {QStringLiteral("--gain"), QStringLiteral("G"), QStringLiteral("the gain slider")},
                                    {QStringLiteral("--reverb"), QStringLiteral("R"), QStringLiteral("the reverb slider")},
                                    {QStringLiteral("--echo"), QStringLiteral("E"), QStringLiteral("the echo slider")},
                                    {QStringLiteral("--chorus"), QStringLiteral("C"), QStringLiteral("the chorus slider")},
                                    {QStringLiteral("--preset"), QStringLiteral("NAME"), QStringLiteral("an equalizer preset by name")},
                                    {QStringLiteral("--home"), QStringLiteral("DIR"), QStringLiteral("the folder holding the presets")},
                                    {QStringLiteral("--json"), {}, QStringLiteral("print JSON")}}});

}  // namespace
}  // namespace sonelle::tool
