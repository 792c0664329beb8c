// sonelle-tool render: a file through the player's playback pipeline into a 16-bit
// 44.1 kHz stereo WAV, faster than real time.

#include "audio/library.h"
#include "audio/plugin_host.h"
#include "audio/render_job.h"
#include "core/app_folders.h"
#include "engine/engine_start.h"
#include "tool/commands.h"
#include "tool/effect_options.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>
#include <optional>

namespace sonelle::tool {
namespace {

// Both bounds are inclusive, so a value that must be above 0 cannot be expressed here; parse()
// tests that separately by option name.
struct NumberOption {
    const char* name;
    double min;
    double max;
    const char* range;  // for the error text
};

// parse() compares the name again to pick the request field, and its last branch takes whatever is
// neither --start nor --end. A new row therefore needs a branch of its own there.
constexpr NumberOption kOptions[] = {
    {"--start", 0, 1e9, "0 or more (seconds)"},
    {"--end", 0, 1e9, "more than 0 (seconds)"},
    {"--seconds", 0, 1e9, "more than 0"},
};

QString renderSynopsis()
{
    // The usage error and the command registration both take this text, which keeps them in step.
    return QStringLiteral("render IN OUT.wav [--start S] [--end E] [--seconds N] ") + effectSynopsis();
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
        // The result has three states: no value means the argument is not an effect option and
        // goes on to the tests below, an empty text means it was accepted, and any other text is
        // the error to report.
        if (auto error = parseEffectOption(args, i, effects)) {
            if (!error->isEmpty())
                return error;
            continue;
        }
        if (!arg.startsWith(QLatin1String("--"))) {
            positional << arg;
            continue;
        }
        // The search runs before the value is read, so an unknown option is reported as such even
        // when it is the last argument.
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
        // The increment consumes the value, so the loop never sees it as an argument: "--start
        // --json" fails as a bad number and does not switch JSON on.
        const double value = args[++i].toDouble(&ok);
        if (!ok || !std::isfinite(value))
            return QStringLiteral("option %1: '%2' is not a number").arg(arg, args[i]);
        const bool positive = arg == QLatin1String("--end") || arg == QLatin1String("--seconds");
        // "--end 0" lies within 0 to 1e9 but is refused by the positive test, while "--start 0"
        // passes.
        if (value < option->min || value > option->max || (positive && value <= 0))
            return QStringLiteral("option %1 must be %2").arg(arg, QLatin1String(option->range));
        if (arg == QLatin1String("--start"))
            request.startSeconds = value;
        else if (arg == QLatin1String("--end"))
            request.endSeconds = value;
        else
            request.seconds = value;
    }
    if (positional.size() != 2)
        return QStringLiteral("usage: sonelle-tool ") + renderSynopsis();
    request.input = QFile::encodeName(positional[0]).toStdString();
    request.output = QFile::encodeName(positional[1]).toStdString();
    return std::nullopt;
}

int runRender(const QStringList& args)
{
    audio::RenderRequest request;
    bool json = false;
    EffectOptions effects;
    if (auto error = parse(args, request, json, effects))
        return fail(*error, kUsageError);
    // The preset is applied once the whole command line is known and before tempo, pitch and
    // balance are copied into the request below.
    if (auto error = applyPreset(effects))
        return fail(*error);
    request.tempoPercent = effects.tempoPercent;
    request.pitchSemitones = effects.pitchSemitones;
    request.balance = effects.balance;
    if (effects.any) {
        // The callback holds `effects` by reference, so it may run only while this function is
        // active.
        request.onStream = [&effects](audio::Library& library, audio::Handle stream) {
            applyEffects(library, stream, effects);
        };
    }
    // The player's plug-ins, from the Plugin folder beside the programs; the host
    // outlives the render's library.
    audio::PluginHost plugins;
    const audio::RenderResult result = audio::renderFile(request, [&plugins](audio::Library& library) {
        // The plug-in host is attached before the engine starts on the Plugin folder.
        plugins.attach(library);
        engine::StartEngine(library, executableFolder() + QStringLiteral("Plugin/"));
    });
    if (!result.ok)
        return fail(QString::fromStdString(result.error));
    // The cast keeps the fraction: at 44100 Hz, 66150 frames give 1.5 seconds.
    const double seconds = double(result.frames) / audio::kOutputRate;
    if (json) {
        const QJsonObject object{{QStringLiteral("file"), QFile::decodeName(request.output.c_str())},
                                 {QStringLiteral("frames"), qint64(result.frames)},
                                 {QStringLiteral("seconds"), seconds}};
        // Compact JSON has no line end of its own, hence the appended one.
        std::fputs(QJsonDocument(object).toJson(QJsonDocument::Compact).append('\n').constData(), stdout);
    } else {
        std::printf("%s: %.3f s (%lld frames at 44100 Hz)\n", request.output.c_str(), seconds,
                    static_cast<long long>(result.frames));
    }
    return 0;
}

QList<Option> renderOptions()
{
    QList<Option> options = {
        {QStringLiteral("--start"), QStringLiteral("S"), QStringLiteral("start at S seconds")},
        {QStringLiteral("--end"), QStringLiteral("E"), QStringLiteral("end at E seconds")},
        {QStringLiteral("--seconds"), QStringLiteral("N"), QStringLiteral("render at most N seconds")}};
    options += effectOptionHelp();
    options.append({QStringLiteral("--json"), {}, QStringLiteral("print JSON")});
    return options;
}

// The constructor runs during static initialisation, before main(), and so do renderSynopsis() and
// renderOptions(); neither may rely on anything main() sets up.
const CommandRegistration kRender({QStringLiteral("render"), renderSynopsis(),
                                   QStringLiteral("play a file or stream address through the playback pipeline into a "
                                                  "44.1 kHz 16-bit WAV"),
                                   runRender, renderOptions()});

}  // namespace
}  // namespace sonelle::tool
