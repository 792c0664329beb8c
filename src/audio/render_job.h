#pragma once

#include "audio/library.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace sonelle::audio {

class Library;

struct RenderRequest {
    std::string input;   // file path
    std::string output;  // WAV path; written whole to OUTPUT.part, then renamed
    std::optional<double> startSeconds;
    std::optional<double> endSeconds;  // absolute position in the file
    float tempoPercent = 0.0f;
    float pitchSemitones = 0.0f;
    float balance = 0.0f;  // -1 left .. 1 right
    // Runs on the playable stream once it is set up, before it plays (to attach effects).
    std::function<void(Library&, Handle stream)> onStream;
};

struct RenderResult {
    bool ok = false;
    std::string error;       // why it failed, for the user
    std::int64_t frames = 0; // 44.1 kHz stereo frames written
};

// Plays `request.input` through the playback pipeline (decode stream, tempo stream,
// mixer) on a manual clock and writes what would be heard into a 16-bit 44.1 kHz stereo
// WAV, as fast as the machine decodes. `prepare` runs on the fresh library before the
// file opens (to hand it the plug-ins).
RenderResult renderFile(const RenderRequest& request, const std::function<void(Library&)>& prepare = {});

}  // namespace sonelle::audio
