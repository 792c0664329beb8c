#include "engine/manual_render.h"

#include <algorithm>

namespace sonelle::engine {

void renderManual(audio::Library& library, ManualTimeline& timeline, int ms, std::vector<float>* out)
{
    std::vector<float> scratch;
    const std::int64_t until = timeline.nowMs() + std::max(0, ms);
    while (timeline.nowMs() < until) {
        const std::int64_t due = timeline.nextDueMs();
        const std::int64_t stepMs = (due >= 0 && due < until ? std::max(due, timeline.nowMs()) : until) - timeline.nowMs();
        // Frames are counted from the timeline's origin, so steps of any size add up to
        // exactly the frames of the whole span.
        const long frames = long((timeline.nowMs() + stepMs) * audio::kOutputRate / 1000
                                 - timeline.nowMs() * audio::kOutputRate / 1000);
        if (frames > 0) {
            std::vector<float>& block = out ? *out : scratch;
            const std::size_t at = out ? block.size() : 0;
            block.resize(at + std::size_t(frames) * audio::kOutputChannels);
            library.renderOutput(block.data() + at, frames);
        }
        timeline.advance(stepMs);
    }
}

}  // namespace sonelle::engine
