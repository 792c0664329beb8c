// sonelle-tool play: plays files and stream addresses as a playlist through the player
// core, with its clock, its play modes and its cross-fades.

#include "tool/commands.h"
#include "tool/play_session.h"

#include <cstdio>

namespace sonelle::tool {
namespace {

int runPlay(const QStringList& args)
{
    PlaySessionOptions options;
    if (const auto error = parsePlaySession(args, options))
        return fail(*error, kUsageError);
    if (runPlaySession(options, stdout) != 0)
        return fail(QStringLiteral("nothing could be played"));
    return 0;
}

const CommandRegistration kPlay({QStringLiteral("play"),
                                 QStringLiteral("play FILE|ADDRESS... [--mode N] [--out SINK] [--seconds N]"),
                                 QStringLiteral("play a playlist through the player core, printing the status "
                                                "line and the caption every second"),
                                 runPlay,
                                 {{QStringLiteral("--mode"), QStringLiteral("N"), QStringLiteral("play mode 1..5")},
                                  {QStringLiteral("--out"), QStringLiteral("SINK"), QStringLiteral("sdl, null or wav:PATH")},
                                  {QStringLiteral("--seconds"), QStringLiteral("N"), QStringLiteral("stop after N seconds")}}});

}  // namespace
}  // namespace sonelle::tool
