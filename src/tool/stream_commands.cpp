// sonelle-tool tags stream: the tags of an internet stream (kinds 2, 3, 4 and 5), printed
// when it opens and whenever they change while it plays.

#include "tool/stream_commands.h"

#include "audio/library.h"
#include "tool/commands.h"

#include <QFile>

#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace sonelle::tool {
namespace {

struct KindName {
    audio::TagKind kind;
    const char* name;
};

// The order here is the order of printing, and runStreamTags() keeps its last seen tags in an
// array with the same indexes.
constexpr KindName kKinds[] = {
    {audio::TagKind::OggComments, "Ogg comments"},
    {audio::TagKind::HttpHeaders, "HTTP headers"},
    {audio::TagKind::IcyHeaders, "ICY headers"},
    {audio::TagKind::StreamTitle, "stream title"},
};

void printTags(double at, const KindName& kind, const std::optional<std::string>& tags)
{
    std::printf("[%.1f s] kind %d (%s)%s\n", at, int(kind.kind), kind.name, tags ? "" : ": none");
    if (!tags)
        return;
    // A stream title is one plain text; the other kinds are blocks of NUL-terminated lines.
    if (kind.kind == audio::TagKind::StreamTitle) {
        std::printf("  %s\n", tags->c_str());
        return;
    }
    std::size_t from = 0;
    while (from < tags->size()) {
        // For "a=1\0b=2\0\0" the lines end at 3 and 7, then `end` equals `from` at 8 and the loop
        // stops. The min() covers a last line without a NUL: npos + 1 would wrap to 0 and start
        // the block over.
        const std::size_t end = std::min(tags->find('\0', from), tags->size());
        if (end == from)
            break;  // the empty line that closes the block
        std::printf("  %s\n", tags->substr(from, end - from).c_str());
        from = end + 1;
    }
}

}  // namespace

int runStreamTags(const QStringList& args)
{
    const QString usage = QStringLiteral("usage: tags stream ADDRESS [--seconds N]");
    QString address;
    // Without --seconds this stays 0, so the opening tags are printed and the playing loop is
    // never entered.
    double seconds = 0;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--seconds")) {
            bool ok = false;
            // value() gives an empty string past the end, so a missing number fails the conversion
            // and gets the same error as a bad one.
            seconds = args.value(i + 1).toDouble(&ok);
            if (!ok || !std::isfinite(seconds) || seconds < 0 || seconds > 1e7)
                return fail(QStringLiteral("option --seconds needs a number of seconds, 0 or more"), kUsageError);
            ++i;
        } else if (address.isEmpty() && !args[i].startsWith(QLatin1String("--"))) {
            address = args[i];
        } else {
            return fail(usage, kUsageError);
        }
    }
    if (address.isEmpty())
        return fail(usage, kUsageError);

    audio::Library library({.output = "null", .manualClock = true, .useEnvironment = false});
    const std::string target = QFile::encodeName(address).toStdString();
    const audio::Handle source = library.streamCreateUrl(target, audio::kStreamDecode);
    if (source == 0)
        return fail(QStringLiteral("%1: cannot open this stream").arg(address));
    // kFxFreeSource ties the source to the tempo stream, which is why only `stream` is freed at
    // the end.
    const audio::Handle stream = library.tempoCreate(source, audio::kFxFreeSource);
    std::array<std::optional<std::string>, std::size(kKinds)> shown;
    for (std::size_t k = 0; k < std::size(kKinds); ++k) {
        shown[k] = library.channelGetTags(stream, kKinds[k].kind);
        printTags(0.0, kKinds[k], shown[k]);
    }
    // Output to a pipe is buffered; flushing lets a reader see the tags while the stream is still
    // playing.
    std::fflush(stdout);
    // Playing pulls the stream at its own pace, so the tags move as a listener hears them.
    library.channelPlay(stream);
    // Counted in frames: 4410 are 0.1 s at 44100 Hz, the precision of the printed times. The
    // buffer needs one float per channel for each.
    constexpr long kChunk = 4410;
    std::vector<float> buffer(std::size_t(kChunk) * audio::kOutputChannels);
    const auto total = std::int64_t(seconds * audio::kOutputRate);
    std::int64_t played = 0;
    // The last chunk is not shortened: 0.25 s asks for 11025 frames and plays three chunks, 13230.
    while (played < total) {
        const long made = library.renderOutput(buffer.data(), kChunk);
        played += made;
        for (std::size_t k = 0; k < std::size(kKinds); ++k) {
            auto now = library.channelGetTags(stream, kKinds[k].kind);
            // Comparing the optionals also catches tags that appear or vanish.
            if (now != shown[k]) {
                shown[k] = std::move(now);
                printTags(double(played) / audio::kOutputRate, kKinds[k], shown[k]);
                std::fflush(stdout);
            }
        }
        // Tested after the tags, so a change in the final short chunk is still printed.
        if (made < kChunk) {
            std::printf("[%.1f s] the stream ended\n", double(played) / audio::kOutputRate);
            break;
        }
    }
    library.streamFree(stream);
    return 0;
}

}  // namespace sonelle::tool
