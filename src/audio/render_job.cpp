/*
 * Renders one file or stream to a WAV through a library of its own. The input is checked, opened
 * as a decode stream and wrapped in a tempo stream; settings, the caller's hook and the start and
 * end points follow, then a loop pulls mixed blocks into a partial file that takes the final name
 * only on success. Errors come back as text through failure(), with ok left false.
 */
#include "audio/render_job.h"

#include "audio/library.h"
#include "audio/stream_address.h"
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
    // Passing this to the filesystem calls makes them report failure here instead of throwing.
    std::error_code error;
    const bool network = !streamCandidates(request.input).empty();
    if (!network && !std::filesystem::is_regular_file(request.input, error))
        return failure(request.input + ": no such file");
    // Equal times are refused too, as they would leave nothing to play.
    if (request.startSeconds && request.endSeconds && *request.endSeconds <= *request.startSeconds)
        return failure("the end must lie after the start");

    Library library({.output = "null", .manualClock = true, .useEnvironment = false});
    if (prepare)
        prepare(library);
    const Handle source = network ? library.streamCreateUrl(request.input, kStreamDecode)
                                  : library.streamCreateFile(request.input, kStreamDecode);
    if (source == 0)
        return failure(request.input + (network ? ": cannot open this stream" : ": cannot decode this file"));
    const Handle stream = library.tempoCreate(source, kFxFreeSource);
    if (stream == 0)
        return failure(request.input + ": cannot make a playback stream");
    library.channelSetAttribute(stream, Attribute::Tempo, request.tempoPercent);
    library.channelSetAttribute(stream, Attribute::TempoPitch, request.pitchSemitones);
    library.channelSetAttribute(stream, Attribute::Pan, request.balance);
    if (request.onStream)
        request.onStream(library, stream);
    const std::int64_t lengthBytes = library.channelGetLength(stream);
    // A negative length means it is unknown; then only channelSetPosition() decides whether the
    // start is reachable.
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
    // Large writes: a render of minutes would otherwise make thousands of small ones.
    if (!writer.open(partial, kOutputRate, kOutputChannels, std::size_t(1) << 18))
        return failure(request.output + ": cannot be written");
    constexpr long kChunk = 4096;
    std::vector<float> buffer(std::size_t(kChunk) * kOutputChannels);
    library.channelPlay(stream);
    bool ok = true;
    // Rounded to the nearest frame: 0.1 s gives 4410, rendered as blocks of 4096 and 314. Without
    // a duration, -1 never counts down, so the loop runs until a short block.
    std::int64_t left = request.seconds ? std::int64_t(*request.seconds * kOutputRate + 0.5) : -1;
    while (left != 0) {
        const long want = left < 0 ? kChunk : long(std::min<std::int64_t>(kChunk, left));
        const long made = library.renderOutput(buffer.data(), want);
        // The write stands before && so that it still runs after a failure, while ok stays false
        // once a write has failed.
        ok = writer.write(buffer.data(), made) && ok;
        if (left > 0)
            left -= made;
        if (made < want)
            break;
    }
    RenderResult result;
    result.frames = writer.framesWritten();
    ok = writer.close() && ok;
    // Only a file closed without error is renamed, so a failed render leaves an earlier output as
    // it was.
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
