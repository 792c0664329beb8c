#pragma once

#include "audio/library.h"
#include "engine/timeline.h"

#include <vector>

namespace sonelle::engine {

// Renders `ms` milliseconds from a library with a manual clock and moves the manual
// timeline on in step, so that every task (the end of a fade, a stream freed after its
// cross-fade) runs at the very frame it would run at in real time. The frames are
// appended to `out` (interleaved stereo) unless it is null.
void renderManual(audio::Library& library, ManualTimeline& timeline, int ms, std::vector<float>* out);

}  // namespace sonelle::engine
