#include "audio/render_job.h"

#include "audio/library.h"
#include "audio/wav_writer.h"

#include <cstdio>
#include <filesystem>
#include <vector>

namespace sonelle::audio {
namespace {

RenderResult failure(std::string error)
{
    RenderResult result;
    result.error = std::move(error);
    return result;
}

std::string seconds(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

}  // namespace

RenderResult renderFile(const RenderRequest& request, const std::function<void(Library&)>& prepare)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(request.input, error))
        return failure(request.input + ": no such file");
    if (request.startSeconds && request.endSeconds && *request.endSeconds <= *request.startSeconds)
        return failure("the end must lie after the start");

    Library library({.output = "null", .manualClock = true, .useEnvironment = false});
    if (prepare)
        prepare(library);
    const Handle source = library.streamCreateFile(request.input, kStreamDecode);
    if (source == 0)
        return failure(request.input + ": cannot decode this file");
    const Handle stream = library.tempoCreate(source, kFxFreeSource);
    if (stream == 0)
        return failure(request.input + ": cannot make a playback stream");
    library.channelSetAttribute(stream, Attribute::Tempo, request.tempoPercent);
    library.channelSetAttribute(stream, Attribute::TempoPitch, request.pitchSemitones);
    library.channelSetAttribute(stream, Attribute::Pan, request.balance);
    if (request.onStream)
        request.onStream(library, stream);
    const std::int64_t lengthBytes = library.channelGetLength(stream);
    if (request.startSeconds) {
        const std::int64_t at = library.channelSeconds2Bytes(stream, *request.startSeconds);
        if ((lengthBytes >= 0 && at > lengthBytes) || !library.channelSetPosition(stream, at))
            return failure("the start " + seconds(*request.startSeconds) + " s lies beyond the end ("
                           + seconds(library.channelBytes2Seconds(stream, lengthBytes)) + " s)");
    }
    if (request.endSeconds)
        library.channelSetEndPosition(stream, library.channelSeconds2Bytes(stream, *request.endSeconds));

    const std::string partial = request.output + ".part";
    WavWriter writer;
    if (!writer.open(partial, kOutputRate, kOutputChannels))
        return failure(request.output + ": cannot be written");
    constexpr long kChunk = 4096;
    std::vector<float> buffer(std::size_t(kChunk) * kOutputChannels);
    library.channelPlay(stream);
    bool ok = true;
    for (;;) {
        const long made = library.renderOutput(buffer.data(), kChunk);
        ok = writer.write(buffer.data(), made) && ok;
        if (made < kChunk)
            break;
    }
    RenderResult result;
    result.frames = writer.framesWritten();
    ok = writer.close() && ok;
    if (ok)
        std::filesystem::rename(partial, request.output, error);
    if (!ok || error) {
        std::filesystem::remove(partial, error);
        return failure(request.output + ": cannot be written");
    }
    result.ok = true;
    return result;
}

}  // namespace sonelle::audio
