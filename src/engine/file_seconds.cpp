/*
 * Works out how long an audio file plays by opening a decoder for it and dividing its frames by
 * its sample rate.
 */
#include "engine/file_seconds.h"

#include "audio/decoder.h"

#include <QFile>

namespace sonelle::engine {

std::optional<double> fileSeconds(const audio::Library& library, const QString& path)
{
    const std::unique_ptr<audio::Decoder> decoder = library.openFileDecoder(QFile::encodeName(path).toStdString());
    if (!decoder)
        return std::nullopt;
    const std::int64_t frames = decoder->lengthFrames();
    const int rate = decoder->format().sampleRate;
    // Keeps the division off a zero rate; 441000 frames at 44100 give 10 seconds.
    if (frames < 0 || rate <= 0)
        return std::nullopt;
    return double(frames) / rate;
}

StreamSecondsFn streamSecondsOf(const audio::Library& library)
{
    return [&library](const QString& path) { return fileSeconds(library, path); };
}

}  // namespace sonelle::engine
