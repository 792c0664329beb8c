#pragma once

#include "tool/effect_options.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace sonelle::tool {

// What `play FILE|ADDRESS… [--mode N] [--out SINK] [--seconds N] [effect options]` asks
// for.
struct PlaySessionOptions {
    QStringList items;   // files and stream addresses, in playlist order
    int mode = 1;        // LoopIndex 1..5
    QString output;      // "sdl", "null" or "wav:PATH"; empty: the library's choice
    int seconds = 600;   // how long the clock may run at most
    EffectOptions effects;  // applied to each track as it opens, as render applies them
};

// The synopsis of the command, for its help and its usage error.
QString playSynopsis();

// Reads the command line; an error text when it is wrong. A preset is not looked up here
// (applyPreset does that).
std::optional<QString> parsePlaySession(const QStringList& args, PlaySessionOptions& options);

// Builds a playlist from the items and plays it from its first row through the player
// core: the clock ticks every second, ends tracks and follows the play mode, until
// playback stops or `seconds` have passed. Each tick prints the status text and the
// caption, separated by a tab, to `out`. With a "wav:" output the clock is driven by
// the rendering itself, so the recording holds exactly what the session played, as fast
// as the machine decodes; other outputs play in real time. Returns the exit status.
int runPlaySession(const PlaySessionOptions& options, std::FILE* out);

}  // namespace sonelle::tool
