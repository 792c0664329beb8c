// sonelle-tool play: plays files and stream addresses as a playlist through the player
// core, with its clock, its play modes and its cross-fades.

#include "engine/play_session.h"
#include "tool/commands.h"

#include <cstdio>

namespace sonelle::tool {
namespace {

int runPlay(const QStringList& args)
{
    engine::PlaySessionOptions options;
    if (const auto error = engine::parsePlaySession(args, options))
        return fail(*error, kUsageError);
    if (engine::runPlaySession(options, stdout) != 0)
        return fail(QStringLiteral("nothing could be played"));
    return 0;
}

const CommandRegistration kPlay({QStringLiteral("play"),
                                 QStringLiteral("play FILE|ADDRESS... [--mode N] [--out SINK] [--seconds N]"),
                                 QStringLiteral("play a playlist through the player core, printing the status "
                                                "line and the caption every second"),
                                 runPlay});

}  // namespace
}  // namespace sonelle::tool
