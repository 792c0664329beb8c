// Seeks, end positions and frees while a stream's decode thread is busy: decoders that
// block in a read, a seek far into an hour of AAC, and a mix that meets a position newer
// than the one it began with. The owner's calls answer at once; the decode thread does
// the work.

#include "audio/library.h"
#include "audio/plugin_host.h"
#include "support/audio_fixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace sonelle::audio {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

double secondsSince(Steady::time_point start)
{
    return std::chrono::duration<double>(Steady::now() - start).count();
}

int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

// Polls `condition` every 10 ms for up to `limit`.
template <typename Condition>
bool waitFor(Condition condition, std::chrono::milliseconds limit)
{
    const auto end = Steady::now() + limit;
    while (!condition()) {
        if (Steady::now() > end)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// 44.1 kHz stereo whose sample at frame i is i / 1e6 (both channels), so that a rendered
// sample tells which source frame it came from. Reads from frame `blockAt` on (and, with
// `blockAfterSeek`, from every position sought) block until released, and, when
// `honoursInterrupt`, until interrupted (the read then fails).
class GateDecoder final : public Decoder {
public:
    struct Gate {
        std::mutex lock;
        std::condition_variable changed;
        bool open = false;
        bool interrupted = false;
        bool waiting = false;  // a read is blocked in it
        void release()
        {
            const std::lock_guard guard(lock);
            open = true;
            changed.notify_all();
        }
        bool waitUntilBlocked(std::chrono::milliseconds limit)
        {
            std::unique_lock guard(lock);
            return changed.wait_for(guard, limit, [this] { return waiting; });
        }
    };

    GateDecoder(std::shared_ptr<Gate> gate, std::int64_t blockAt, bool honoursInterrupt, bool blockAfterSeek)
        : m_gate(std::move(gate)), m_blockAt(blockAt), m_honours(honoursInterrupt), m_blockAfterSeek(blockAfterSeek)
    {
    }

    Format format() const override { return {44100, 2}; }
    std::uint32_t channelType() const override { return ctype::kWavePcm; }
    std::int64_t lengthFrames() const override { return m_length; }
    std::optional<std::string> tags(TagKind) const override { return std::nullopt; }

    long read(float* out, long frames) override
    {
        if (m_at >= m_blockAt) {
            std::unique_lock guard(m_gate->lock);
            m_gate->waiting = true;
            m_gate->changed.notify_all();
            m_gate->changed.wait(guard, [this] { return m_gate->open || (m_honours && m_gate->interrupted); });
            m_gate->waiting = false;
            if (!m_gate->open)
                return -1;
        }
        const long n = long(std::min<std::int64_t>(frames, m_length - m_at));
        for (long i = 0; i < n; ++i)
            out[2 * i] = out[2 * i + 1] = float(double(m_at + i) / 1e6);
        m_at += n;
        return n;
    }

    bool seek(std::int64_t frame) override
    {
        if (m_honours && m_gate->interrupted)
            return false;
        m_at = frame;
        m_blockAt = m_blockAfterSeek ? frame : m_length;
        return true;
    }

    void interrupt(bool on) override
    {
        const std::lock_guard guard(m_gate->lock);
        m_gate->interrupted = on;
        m_gate->changed.notify_all();
    }

private:
    std::shared_ptr<Gate> m_gate;
    std::int64_t m_at = 0;
    std::int64_t m_blockAt;
    const bool m_honours;
    const bool m_blockAfterSeek;
    const std::int64_t m_length = 441000;  // 10 s
};

// A decoder stuck in a read holds none of the owner's calls, and freeing the stream lets
// its thread go: at once when the decoder honours the interrupt, once the read returns
// when it does not.
TEST(StreamRequests, StuckReadHoldsNoCallAndFreeingLetsTheThreadGo)
{
    for (const bool honours : {true, false}) {
        SCOPED_TRACE(honours ? "honours the interrupt" : "ignores the interrupt");
        const int before = threadCount();
        auto gate = std::make_shared<GateDecoder::Gate>();
        {
            Library library({.output = "null", .useEnvironment = false});
            const Handle stream = library.streamCreateDecoder(std::make_unique<GateDecoder>(gate, 0, honours, true), 0);
            ASSERT_NE(stream, 0u);
            ASSERT_TRUE(library.channelPlay(stream));
            ASSERT_TRUE(gate->waitUntilBlocked(5000ms));
            const int running = threadCount();

            // Each call below finds the decode thread in a blocked read (a seek interrupts
            // one that honours it, which then blocks again at the new position). Bounds are 0.5 s (a loaded machine); a call that waited for the read would
            // never return here at all.
            auto call = Steady::now();
            ASSERT_TRUE(library.channelSetPosition(stream, 4 * 44100 * 4));
            EXPECT_LT(secondsSince(call), 0.5);
            EXPECT_EQ(library.channelGetPosition(stream), 4 * 44100 * 4) << "the requested position, at once";
            call = Steady::now();
            EXPECT_TRUE(library.channelSetEndPosition(stream, 6 * 44100 * 4));
            EXPECT_NE(library.channelSetFx(stream, FxType::Echo, 0), 0u);
            EXPECT_TRUE(library.channelPlay(stream, true));
            EXPECT_FALSE(library.channelSetPosition(stream, 11 * 44100 * 4)) << "past the end";
            EXPECT_LT(secondsSince(call), 0.5);

            call = Steady::now();
            EXPECT_TRUE(library.streamFree(stream));
            EXPECT_LT(secondsSince(call), 0.5);
            if (honours) {
                EXPECT_TRUE(waitFor([&] { return threadCount() < running; }, 5000ms)) << "the decode thread left";
            } else {
                std::this_thread::sleep_for(100ms);
                EXPECT_EQ(threadCount(), running) << "still in the read";
                gate->release();
                EXPECT_TRUE(waitFor([&] { return threadCount() < running; }, 5000ms)) << "left once the read returned";
            }
        }
        EXPECT_TRUE(waitFor([&] { return threadCount() <= before; }, 5000ms));
    }
}

// The mixer began a period at one position, then a seek came and the decode thread
// delivered blocks of the new position before the period was done: they are heard, from
// exactly the requested frame, not dropped as stale.
TEST(StreamRequests, BlocksOfAPositionNewerThanTheMixAreHeard)
{
    auto gate = std::make_shared<GateDecoder::Gate>();
    Library library({.output = "null", .manualClock = true, .useEnvironment = false});
    const Handle stream = library.streamCreateDecoder(std::make_unique<GateDecoder>(gate, 0, true, false), 0);
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(library.channelPlay(stream));
    ASSERT_TRUE(gate->waitUntilBlocked(5000ms));
    // The render waits for the decode thread inside the mix, which has taken the current
    // position; the seek comes from another thread meanwhile (the owner is busy rendering).
    std::array<float, 2048 * 2> out{};
    auto render = std::async(std::launch::async, [&] { return library.renderOutput(out.data(), 2048); });
    std::this_thread::sleep_for(100ms);  // lets the render reach its wait; harmless if it has not
    constexpr std::int64_t kTarget = 100000;
    ASSERT_TRUE(library.channelSetPosition(stream, kTarget * 4));
    ASSERT_EQ(render.wait_for(10s), std::future_status::ready) << "the mix dropped the new position's blocks";
    EXPECT_EQ(render.get(), 2048);
    EXPECT_NEAR(out[0], kTarget / 1e6, 1e-7);
    EXPECT_NEAR(out[2 * 2047], (kTarget + 2047) / 1e6, 1e-7);
}

// An hour of AAC (ADTS: its timestamps are estimates, so the plug-in decodes from the
// start up to a target): a seek near its end answers on the owner thread at once, the
// decode thread decodes up to it, and freeing the stream in the middle of such a seek
// interrupts it.
TEST(StreamRequests, SeekIntoAnHourOfAacAnswersAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString minute = dir.filePath(QStringLiteral("minute.aac"));
    ASSERT_TRUE(testing::makeAudio(minute, QStringLiteral("anullsrc=r=44100:cl=stereo:d=60"),
                                   {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("32k")}));
    // ADTS frames stand on their own: sixty minutes of them in a row are an hour.
    QFile in(minute);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray frames = in.readAll();
    const QString hour = dir.filePath(QStringLiteral("hour.aac"));
    QFile out(hour);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    for (int i = 0; i < 60; ++i)
        out.write(frames);
    out.close();

    PluginHost host;  // outlives the library
    ASSERT_NE(host.pluginLoad(SONELLE_BUILD_DIR "/Plugin/ffmpeg.so"), 0u);
    Library library({.output = "null", .manualClock = true, .useEnvironment = false});
    host.attach(library);
    const Handle stream = library.tempoCreate(library.streamCreateFile(hour.toStdString()), kFxFreeSource);
    ASSERT_NE(stream, 0u);
    // The length of ADTS is estimated from its bit rate, a little short of the hour.
    const double lengthSeconds = library.channelBytes2Seconds(stream, library.channelGetLength(stream));
    ASSERT_GT(lengthSeconds, 3000.0);
    ASSERT_TRUE(library.channelPlay(stream));

    const double targetSeconds = lengthSeconds - 100.0;
    const std::int64_t target = library.channelSeconds2Bytes(stream, targetSeconds);
    auto start = Steady::now();
    ASSERT_TRUE(library.channelSetPosition(stream, target));
    const double seekTook = secondsSince(start);
    EXPECT_EQ(library.channelGetPosition(stream), target);
    // The decoding up to the target happens now, while the render waits for it.
    std::array<float, 4410 * 2> period{};
    start = Steady::now();
    EXPECT_EQ(library.renderOutput(period.data(), 4410), 4410);
    const double decodeTook = secondsSince(start);
    EXPECT_LT(seekTook, decodeTook / 4) << "seek " << seekTook << " s, decoding up to it " << decodeTook << " s";
    EXPECT_NEAR(library.channelBytes2Seconds(stream, library.channelGetPosition(stream)), targetSeconds + 0.1, 0.01);

    // Back a little (a rewind, then decoding all but the last ten minutes) and freed at
    // once: the thread leaves long before that decoding could have finished.
    const int running = threadCount();
    ASSERT_TRUE(library.channelSetPosition(stream, library.channelSeconds2Bytes(stream, lengthSeconds - 600.0)));
    start = Steady::now();
    EXPECT_TRUE(library.streamFree(stream));
    EXPECT_LT(secondsSince(start), 0.5);
    EXPECT_TRUE(waitFor([&] { return threadCount() < running; }, 10000ms));
    EXPECT_LT(secondsSince(start), decodeTook / 2) << "the seek was not interrupted";
}

// The openers a worker calls while the owner goes on using the library (under the thread
// sanitizer this shows the plug-in factory and the options are safe to share).
TEST(StreamRequests, WorkersOpenWhileTheOwnerPlays)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string aac = dir.filePath(QStringLiteral("a.m4a")).toStdString();  // a plug-in format
    const std::string wav = dir.filePath(QStringLiteral("a.wav")).toStdString();  // a built-in one
    ASSERT_TRUE(testing::makeAudio(QString::fromStdString(aac), QStringLiteral("sine=f=440:r=44100:d=1"),
                                   {QStringLiteral("-c:a"), QStringLiteral("aac")}));
    ASSERT_TRUE(testing::makeAudio(QString::fromStdString(wav), QStringLiteral("sine=f=440:r=44100:d=1"), {}));
    PluginHost host;
    ASSERT_NE(host.pluginLoad(SONELLE_BUILD_DIR "/Plugin/ffmpeg.so"), 0u);
    Library library({.output = "null", .useEnvironment = false});
    host.attach(library);

    std::atomic<int> opened{0};
    std::atomic<bool> cancel{false};
    auto worker = [&] {
        for (int i = 0; i < 10; ++i) {
            opened += library.openFileDecoder(i % 2 ? aac : wav) != nullptr;
            opened += library.openUrlDecoder("http://127.0.0.1:1/closed.mp3", &cancel) == nullptr;
        }
    };
    std::thread first(worker);
    std::thread second(worker);
    for (int i = 0; i < 10; ++i) {
        const Handle stream = library.streamCreateFile(i % 2 ? aac : wav, 0);
        EXPECT_NE(stream, 0u);
        library.channelPlay(stream);
        NetworkConfig config;
        config.timeoutMs = 1000 + i;
        library.setNetworkConfig(config);
        library.setPluginDecoderFactory(host.decoderFactory());
        EXPECT_TRUE(library.streamFree(stream));
    }
    first.join();
    second.join();
    EXPECT_EQ(opened.load(), 40);
}

}  // namespace
}  // namespace sonelle::audio
