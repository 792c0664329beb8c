/*
 * Builds the sink a spec names without starting it; a WAV file is opened here, so a failure shows
 * as nullptr.
 */
#include "audio/sink.h"

#include "audio/paced_sink.h"
#include "audio/sdl_sink.h"

namespace sonelle::audio {

std::unique_ptr<Sink> createSink(const std::string& spec, int idlePauseMs)
{
    if (spec.empty() || spec == "sdl")
        return std::make_unique<SdlSink>(idlePauseMs);
    if (spec == "null")
        return std::make_unique<PacedSink>();
    // "wav:" alone has size 4 and falls through to nullptr.
    if (spec.rfind("wav:", 0) == 0 && spec.size() > 4) {
        auto sink = std::make_unique<PacedSink>(spec.substr(4));
        if (!sink->openFile())
            return nullptr;
        return sink;
    }
    return nullptr;
}

}  // namespace sonelle::audio
