// sonelle-tool render: a file through the player's playback pipeline into a 16-bit
// 44.1 kHz stereo WAV, faster than real time.

#include "audio/library.h"
#include "audio/render_job.h"
#include "tool/commands.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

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

// Fills `request`; an error text on a wrong command line.
std::optional<QString> parse(const QStringList& args, audio::RenderRequest& request, bool& json)
{
    QStringList positional;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--json")) {
            json = true;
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
                              "[--pitch N] [--balance B] [--seconds N]");
    request.input = QFile::encodeName(positional[0]).toStdString();
    request.output = QFile::encodeName(positional[1]).toStdString();
    return std::nullopt;
}

int runRender(const QStringList& args)
{
    audio::RenderRequest request;
    bool json = false;
    if (auto error = parse(args, request, json))
        return fail(*error, kUsageError);
    const audio::RenderResult result = audio::renderFile(request);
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
                                                  "[--pitch N] [--balance B] [--seconds N]"),
                                   QStringLiteral("play a file or stream address through the playback pipeline into a "
                                                  "44.1 kHz 16-bit WAV"),
                                   runRender});

}  // namespace
}  // namespace sonelle::tool
