#pragma once

#include "audio/library.h"

#include <QString>

#include <functional>

namespace sonelle::engine {

// The stream and time texts the player shows: format name, channel text and duration.
// The engine start provides the full versions; the player calls them only through this
// record, so the composition root can hand over whichever it has.
struct StreamTexts {
    std::function<QString(const audio::Library&, audio::Handle)> formatName;
    std::function<QString(const audio::Library&, audio::Handle)> channelText;
    std::function<QString(double seconds)> formatDuration;
};

// Small built-in versions: names for the built-in decoder's formats, "單聲道" /
// "立體聲" / "N 聲道", and m:ss or h:mm:ss with the seconds rounded halves to even.
StreamTexts basicStreamTexts();

// The sample rate of a stream's source in Hz, its length and position in seconds; 0 for a
// handle the library does not know.
int SampleRate(const audio::Library& library, audio::Handle stream);
double LengthSeconds(const audio::Library& library, audio::Handle stream);
double PositionSeconds(const audio::Library& library, audio::Handle stream);

}  // namespace sonelle::engine
