#pragma once

#include "audio/library.h"
#include "playlist/import_options.h"

#include <QString>

#include <optional>

namespace sonelle::engine {

// The length of an audio file in seconds as the audio library decodes it (the built-in
// decoder, else a plug-in): the decoder's frame count over its rate. Nothing when no
// decoder opens the file or it reports no length. Opens the file but creates no stream,
// so any thread may ask while the library's owner uses it.
std::optional<double> fileSeconds(const audio::Library& library, const QString& path);

// fileSeconds as the CUE reader asks for it; `library` outlives the function.
StreamSecondsFn streamSecondsOf(const audio::Library& library);

}  // namespace sonelle::engine
