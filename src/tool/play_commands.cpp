// sonelle-tool play: plays files and stream addresses as a playlist through the player
// core, with its clock, its play modes and its cross-fades.

#include "tool/commands.h"
#include "tool/play_session.h"

#include <cstdio>

namespace sonelle::tool {
namespace {

// Runs three steps that depend on each other: read the line, load the preset into the effect
// values, play. The first to fail decides the message and the status.
int runPlay(const QStringList& args)
{
    PlaySessionOptions options;
    if (const auto error = parsePlaySession(args, options))
        return fail(*error, kUsageError);
    // Has to come before the session, which applies the effect values as it finds them. A preset
    // that cannot be found is a failed operation, not a usage error.
    if (const auto error = applyPreset(options.effects))
        return fail(*error);
    if (runPlaySession(options, stdout) != 0)
        return fail(QStringLiteral("nothing could be played"));
    return 0;
}

// The command's own options come first, followed by the effect options' shared help.
QList<Option> playOptions()
{
    QList<Option> options = {
        {QStringLiteral("--mode"), QStringLiteral("N"), QStringLiteral("play mode 1..5")},
        {QStringLiteral("--out"), QStringLiteral("SINK"), QStringLiteral("sdl, null or wav:PATH")},
        {QStringLiteral("--seconds"), QStringLiteral("N"), QStringLiteral("stop after N seconds")}};
    return options + effectOptionHelp();
}

// Synopsis and option list come from functions, so they are built when this object is constructed.
const CommandRegistration kPlay({QStringLiteral("play"), playSynopsis(),
                                 QStringLiteral("play a playlist through the player core, printing the status "
                                                "line and the caption every second; the effect options apply to "
                                                "each track as it opens"),
                                 runPlay, playOptions()});

}  // namespace
}  // namespace sonelle::tool
