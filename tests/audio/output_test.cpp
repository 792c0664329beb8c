// The output side of audio::Library in real time: a sound device that goes away (SDL's
// dummy driver, closed under the library), a device paused while idle, underruns, the
// floating-point mode of the DSP threads, and queries that never wait for a mix.

#include "audio/effect_chain.h"
#include "audio/fx_params.h"
#include "audio/library.h"
#include "audio/sink.h"
#include "polling.h"
#include "support/audio_fixtures.h"
#include "support/sweep_probe.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace sonelle::audio {
namespace {

using namespace std::chrono_literals;
using testing::secondsSince;
using testing::Steady;

// Polls every 10 ms: the states looked for here can be short.
template <typename Condition>
bool waitFor(Condition condition, std::chrono::milliseconds limit)
{
    return testing::waitFor(condition, limit, 10ms);
}

// Sets an environment variable for the scope of a test.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name), m_saved(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_saved);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    QByteArray m_saved;
    bool m_had;
};

// True when the calling thread flushes denormals (FTZ and DAZ on x86, FZ on ARM64).
bool flushesDenormals()
{
#if defined(__x86_64__) || defined(__i386__)
    return (_mm_getcsr() & 0x8040) == 0x8040;
#elif defined(__aarch64__)
    std::uint64_t fpcr;
    asm volatile("mrs %0, fpcr" : "=r"(fpcr));
    return (fpcr >> 24) & 1;
#else
    return true;
#endif
}

// Threads start in the floating-point mode of the thread that creates them, and the test
// process may start with denormals flushed already (a library built with fast-math sets
// it at load time); the DSP threads must set the mode themselves. Within the scope,
// threads created by this one start with denormals kept.
class ScopedDenormalsKept {
public:
#if defined(__x86_64__) || defined(__i386__)
    ScopedDenormalsKept() : m_saved(_mm_getcsr()) { _mm_setcsr(m_saved & ~0x8040u); }
    ~ScopedDenormalsKept() { _mm_setcsr(m_saved); }

private:
    unsigned m_saved;
#endif
};

// A 44.1 kHz stereo sine of `lengthFrames`. read() can be held: it blocks at `holdAt`
// until release(), or pauses there for `stallMs` (once), like a slow disk.
class TestDecoder final : public Decoder {
public:
    TestDecoder(std::int64_t lengthFrames, std::int64_t holdAt, int stallMs = -1)
        : m_length(lengthFrames), m_holdAt(holdAt), m_stallMs(stallMs)
    {
    }
    Format format() const override { return {44100, 2}; }
    std::uint32_t channelType() const override { return ctype::kWavePcm; }
    std::int64_t lengthFrames() const override { return m_length; }
    std::optional<std::string> tags(TagKind) const override { return std::nullopt; }
    bool seek(std::int64_t frame) override
    {
        m_at = frame;
        return true;
    }
    long read(float* out, long frames) override
    {
        if (m_at >= m_holdAt && !m_held) {
            m_held = true;
            std::unique_lock lock(m_lock);
            m_reached = true;
            m_changed.notify_all();
            if (m_stallMs >= 0)
                m_changed.wait_for(lock, std::chrono::milliseconds(m_stallMs), [this] { return m_released; });
            else
                m_changed.wait(lock, [this] { return m_released; });
        }
        const long n = long(std::min<std::int64_t>(frames, m_length - m_at));
        for (long i = 0; i < n; ++i)
            out[2 * i] = out[2 * i + 1] = 0.25f * float(std::sin(2 * M_PI * 440 * double(m_at + i) / 44100));
        m_at += std::max(0L, n);
        return std::max(0L, n);
    }
    // Any thread.
    bool waitUntilHeld(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, limit, [this] { return m_reached; });
    }
    void release()
    {
        const std::lock_guard lock(m_lock);
        m_released = true;
        m_changed.notify_all();
    }

private:
    const std::int64_t m_length, m_holdAt;
    const int m_stallMs;
    std::int64_t m_at = 0;  // decode thread
    bool m_held = false;    // decode thread
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_reached = false, m_released = false;  // guarded by m_lock
};

class OutputTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    std::string file(const QString& name) const { return path(name).toStdString(); }

    // A stereo 440 Hz tone of `seconds` in `name`, played as a tempo stream.
    Handle playTone(Library& library, const QString& name, double seconds)
    {
        if (!QFile::exists(path(name))) {
            EXPECT_TRUE(testing::makeAudio(path(name), QStringLiteral("sine=f=440:r=44100:d=%1").arg(seconds), {"-ac", "2"}));
        }
        const Handle source = library.streamCreateFile(file(name));
        const Handle stream = library.tempoCreate(source, kFxFreeSource);
        EXPECT_NE(stream, 0u);
        EXPECT_TRUE(library.channelPlay(stream));
        return stream;
    }

    QTemporaryDir m_dir;
};

TEST_F(OutputTest, LostDeviceHandsTheMixToTheNullPaceUntilItCanBeReopened)
{
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");  // paced like a device, no sound server
    Library library({.output = "sdl", .useEnvironment = false});
    ASSERT_EQ(library.outputName(), "sdl");
    ASSERT_EQ(library.outputState(), OutputState::Running);
    const auto started = Steady::now();
    const Handle stream = playTone(library, "long.wav", 1.5);
    ASSERT_TRUE(waitFor([&] { return library.channelGetPosition(stream) > 0; }, 10s)) << "the device pulls";

    // The sound server is gone: the device vanishes and cannot be opened again.
    qputenv("SDL_AUDIODRIVER", "no-such-driver");
    library.simulateOutputLoss();
    ASSERT_TRUE(waitFor([&] { return library.outputState() == OutputState::Lost; }, 10s));
    const std::int64_t before = library.channelGetPosition(stream);
    EXPECT_TRUE(waitFor([&] { return library.channelGetPosition(stream) > before; }, 10s)) << "the clock runs on";
    EXPECT_TRUE(waitFor([&] { return library.channelIsActive(stream) == Activity::Stopped; }, 30s)) << "the track ends";
    EXPECT_GE(secondsSince(started), 1.4) << "at the pace of a device, not faster";
    EXPECT_EQ(library.channelGetPosition(stream), library.channelGetLength(stream));
    EXPECT_EQ(library.outputState(), OutputState::Lost);

    // The server is back: the device reopens and plays the next track.
    qputenv("SDL_AUDIODRIVER", "dummy");
    ASSERT_TRUE(waitFor([&] { return library.outputState() != OutputState::Lost; }, 30s));
    const Handle next = playTone(library, "short.wav", 0.4);
    EXPECT_TRUE(waitFor([&] { return library.channelIsActive(next) == Activity::Stopped; }, 20s));
    EXPECT_EQ(library.channelGetPosition(next), library.channelGetLength(next));
    EXPECT_NE(library.outputState(), OutputState::Lost);
}

TEST_F(OutputTest, StopsAtOnceWhileTheLostDeviceIsBeingReopened)
{
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    for (const auto wait : {0ms, 1900ms, 2100ms}) {  // around the first reopen attempt
        SCOPED_TRACE(wait.count());
        auto library = std::make_unique<Library>(LibraryOptions{.output = "sdl", .useEnvironment = false});
        ASSERT_EQ(library->outputName(), "sdl");
        playTone(*library, "tone.wav", 5);
        qputenv("SDL_AUDIODRIVER", "no-such-driver");
        library->simulateOutputLoss();
        ASSERT_TRUE(waitFor([&] { return library->outputState() == OutputState::Lost; }, 10s));
        std::this_thread::sleep_for(wait);
        const auto stopping = Steady::now();
        library.reset();
        EXPECT_LT(secondsSince(stopping), 5.0);
        qputenv("SDL_AUDIODRIVER", "dummy");
    }
}

TEST_F(OutputTest, IdleDevicePausesAndPlayResumesItWithoutLosingTheStart)
{
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    Library library({.output = "sdl", .useEnvironment = false, .deviceIdlePauseMs = 200});
    ASSERT_EQ(library.outputName(), "sdl");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(waitFor([&] { return library.outputState() == OutputState::Idle; }, 10s));
        const auto started = Steady::now();
        const Handle stream = playTone(library, "tone.wav", 0.4);
        bool resumed = false;
        EXPECT_TRUE(waitFor(
            [&] {
                resumed = resumed || library.outputState() == OutputState::Running;
                return library.channelIsActive(stream) == Activity::Stopped;
            },
            20s));
        EXPECT_TRUE(resumed);
        // Every frame went out at the device's pace: a start dropped while the device
        // woke would end the track early.
        EXPECT_GE(secondsSince(started), 0.38);
        EXPECT_EQ(library.channelGetPosition(stream), library.channelGetLength(stream));
        EXPECT_TRUE(library.streamFree(stream));
    }
}

class UnderrunTest : public OutputTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnderrunTest, NoneInARealTimeRenderOfAFile)
{
    ASSERT_TRUE(testing::makeAudio(path("song.mp3"), "sine=f=440:r=44100:d=1.5", {"-ac", "2", "-b:a", "192k"}));
    const std::string output = GetParam() == std::string("wav") ? "wav:" + file("out.wav") : GetParam();
    Library library({.output = output, .useEnvironment = false});
    ASSERT_EQ(library.outputName(), output);
    const Handle source = library.streamCreateFile(file("song.mp3"));
    const Handle stream = library.tempoCreate(source, kFxFreeSource);
    ASSERT_TRUE(library.channelPlay(stream));
    ASSERT_TRUE(waitFor([&] { return library.channelIsActive(stream) == Activity::Stopped; }, 30s));
    EXPECT_EQ(library.underrunCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Sinks, UnderrunTest, ::testing::Values("null", "wav"));

TEST_F(OutputTest, UnderrunCountedWhenTheSourceStallsMidTrack)
{
    Library library({.output = "null", .useEnvironment = false});
    auto decoder = std::make_unique<TestDecoder>(44100, 22050, 1500);  // longer than the ring
    TestDecoder* stalling = decoder.get();
    const Handle stream = library.tempoCreate(library.streamCreateDecoder(std::move(decoder)), kFxFreeSource);
    ASSERT_TRUE(library.channelPlay(stream));
    ASSERT_TRUE(stalling->waitUntilHeld(10s));
    EXPECT_TRUE(waitFor([&] { return library.underrunCount() > 0; }, 10s));
    EXPECT_EQ(library.channelIsActive(stream), Activity::Playing) << "an underrun plays silence";
    stalling->release();
    EXPECT_TRUE(waitFor([&] { return library.channelIsActive(stream) == Activity::Stopped; }, 30s));
}

// Records whether process() ran with denormals flushed.
class ModeProbe final : public EffectChain {
public:
    void process(float*, long) override { (flushesDenormals() ? flushed : kept).fetch_add(1); }
    std::atomic<int> flushed{0}, kept{0};
};

// The effects run in the mix: on the caller's thread with the manual clock, which keeps
// its own mode afterwards.
TEST_F(OutputTest, EffectsRunWithDenormalsFlushed)
{
    const ScopedDenormalsKept mode;
    Library library({.output = "null", .manualClock = true, .useEnvironment = false});
    auto probe = std::make_shared<ModeProbe>();
    const Handle source = library.streamCreateDecoder(std::make_unique<TestDecoder>(44100, 1 << 30));
    const Handle stream = library.tempoCreate(source, kFxFreeSource);
    ASSERT_TRUE(library.channelSetEffectChain(stream, probe));
    ASSERT_TRUE(library.channelPlay(stream));
    std::vector<float> out(2 * 4096);
    while (library.renderOutput(out.data(), 4096) == 4096) {
    }
    EXPECT_GT(probe->flushed.load(), 0);
    EXPECT_EQ(probe->kept.load(), 0);
    EXPECT_FALSE(flushesDenormals());
}

class SinkModeTest : public ::testing::TestWithParam<const char*> {};

TEST_P(SinkModeTest, OutputThreadFlushesDenormals)
{
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    const ScopedDenormalsKept mode;
    auto sink = createSink(GetParam());
    ASSERT_TRUE(sink);
    std::atomic<int> flushed{0}, kept{0};
    ASSERT_TRUE(sink->start([&](float* out, long frames) {
        std::fill(out, out + 2 * frames, 0.0f);
        (flushesDenormals() ? flushed : kept).fetch_add(1);
        return false;
    }));
    EXPECT_TRUE(waitFor([&] { return flushed.load() + kept.load() >= 3; }, 10s));
    sink->stop();
    EXPECT_GT(flushed.load(), 0);
    EXPECT_EQ(kept.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sinks, SinkModeTest, ::testing::Values("null", "sdl"));

// A change made at frame `calledAt` (44.1 kHz) and first heard at `heard` (-1: never)
// came after the call and within `limitMs`.
void expectHeardSoon(std::int64_t heard, std::int64_t calledAt, double limitMs)
{
    ASSERT_GE(heard, 0) << "the change was never heard";
    const double latencyMs = double(heard - calledAt) * 1000.0 / 44100;
    EXPECT_GT(latencyMs, -25.0) << "heard before it was made?";
    EXPECT_LT(latencyMs, limitMs);
}

// A change made while the output runs in real time is heard from the next period on:
// the recording follows the dry sine up to the change and leaves it within 100 ms of
// audio after the frame that was being heard at the call (the effects used to wait
// behind the 0.37 s of decoded audio; eq_latency_bench has the exact figure).
struct LiveChange {
    const char* name;
    std::function<void(Library&, Handle stream, Handle echo)> apply;
    int channel;  // the channel the change shows in
};

class LiveChangeTest : public OutputTest, public ::testing::WithParamInterface<LiveChange> {};

TEST_P(LiveChangeTest, IsHeardWithinAFewPeriods)
{
    const QString recording = path("live.wav");
    std::int64_t calledAt = 0;
    {
        Library library({.output = "wav:" + recording.toStdString(), .useEnvironment = false});
        const Handle stream = library.tempoCreate(
            library.streamCreateDecoder(std::make_unique<TestDecoder>(10 * 44100, std::int64_t(1) << 40)), kFxFreeSource);
        const Handle echo = library.channelSetFx(stream, FxType::Echo, 0);
        EchoParams dry;
        dry.fWetDryMix = 0;
        dry.fLeftDelay = dry.fRightDelay = 101;  // not a whole number of the tone's periods
        ASSERT_TRUE(library.fxSetParameters(echo, dry));
        ASSERT_TRUE(library.channelPlay(stream));
        ASSERT_TRUE(waitFor([&] { return library.channelGetPosition(stream) >= 4 * 44100 * 3 / 4; }, 20s));
        calledAt = library.channelGetPosition(stream) / 4;  // 16-bit stereo bytes to frames
        GetParam().apply(library, stream, echo);
        ASSERT_TRUE(waitFor([&] { return library.channelGetPosition(stream) / 4 >= calledAt + 44100 / 2; }, 20s));
    }
    const testing::Pcm pcm = testing::readWav(recording);
    ASSERT_EQ(pcm.channels, 2);
    long start = 0;  // the recording's frame of source frame 0 (the sine starts at 0)
    while (start < pcm.frames() && pcm.samples[std::size_t(2 * start)] == 0)
        ++start;
    ASSERT_LT(start, pcm.frames());
    --start;
    long changed = -1;  // first source frame that left the dry sine
    for (long f = 0; start + f < pcm.frames(); ++f) {
        const double dry = 32768 * 0.25 * std::sin(2 * M_PI * 440 * double(f) / 44100);
        if (std::abs(pcm.samples[std::size_t(2 * (start + f) + GetParam().channel)] - dry) > 4) {
            changed = f;
            break;
        }
    }
    expectHeardSoon(changed, calledAt, 100.0);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, LiveChangeTest,
    ::testing::Values(LiveChange{"EchoMix",
                                 [](Library& library, Handle, Handle echo) {
                                     EchoParams wet;
                                     wet.fWetDryMix = 100;
                                     wet.fLeftDelay = wet.fRightDelay = 101;
                                     library.fxSetParameters(echo, wet);
                                 },
                                 0},
                      LiveChange{"Balance",
                                 [](Library& library, Handle stream, Handle) {
                                     library.channelSetAttribute(stream, Attribute::Pan, 1.0f);
                                 },
                                 0}),
    [](const ::testing::TestParamInfo<LiveChange>& info) { return std::string(info.param.name); });

// Tempo and pitch run where the stream is mixed too: on a sweep whose frequency tells the
// source time, a change of tempo shows as a jump of that time (the stretch cuts and joins
// the sound) and a pitch change as a jump of the frequency, within a few periods of the
// call, both into the tempo stage and between two settings in it (they used to wait
// behind the 0.37 s of decoded audio; param_latency_bench has the exact figures).
struct StageChange {
    const char* name;
    Attribute attribute;
    float first, second;  // set at the two calls
    int direction;        // of the jump the second call makes
    double jumpSeconds;
};

class StageChangeTest : public OutputTest, public ::testing::WithParamInterface<StageChange> {};

TEST_P(StageChangeTest, IsHeardWithinAFewPeriods)
{
    const StageChange& change = GetParam();
    const QString recording = path("stage.wav");
    std::array<std::int64_t, 2> calledAt{};  // recorded frames at the calls
    {
        Library library({.output = "wav:" + recording.toStdString(), .useEnvironment = false});
        const Handle stream = library.tempoCreate(
            library.streamCreateDecoder(testing::sweepDecoder(60 * 44100)), kFxFreeSource);
        ASSERT_TRUE(library.channelPlay(stream));
        for (std::size_t call = 0; call < calledAt.size(); ++call) {
            ASSERT_TRUE(waitFor([&] { return QFileInfo(recording).size() >= 4 * 44100 * (1 + long(call)); }, 20s));
            calledAt[call] = (QFileInfo(recording).size() - 44) / 4;
            library.channelSetAttribute(stream, change.attribute, call == 0 ? change.first : change.second);
        }
        ASSERT_TRUE(waitFor([&] { return QFileInfo(recording).size() >= 4 * 44100 * 5 / 2; }, 20s));
    }
    const testing::Pcm pcm = testing::readWav(recording);
    const std::vector<float> left = testing::channel(pcm, 0);
    const std::array<int, 2> directions{1, change.direction};
    for (std::size_t call = 0; call < calledAt.size(); ++call) {
        SCOPED_TRACE(call);
        const long called = long(calledAt[call]);
        const long heard = testing::sweepJump(left, called - 44100 / 20, called + 44100 / 2, change.jumpSeconds,
                                              directions[call]);
        expectHeardSoon(heard, called, 150.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, StageChangeTest,
    ::testing::Values(StageChange{"Tempo", Attribute::Tempo, 100.0f, -50.0f, -1, 0.015},
                      StageChange{"Pitch", Attribute::TempoPitch, 3.0f, -3.0f, -1, 0.04}),
    [](const ::testing::TestParamInfo<StageChange>& info) { return std::string(info.param.name); });

TEST_F(OutputTest, QueriesAnswerWhileTheOutputIsInsideAMix)
{
    // With the manual clock a mix waits for the decode thread; a decoder held in read()
    // keeps the mix, and anything it locks, busy until released.
    Library library({.output = "null", .manualClock = true, .useEnvironment = false});
    auto decoder = std::make_unique<TestDecoder>(44100, 0);
    TestDecoder* held = decoder.get();
    const Handle stream = library.tempoCreate(library.streamCreateDecoder(std::move(decoder)), kFxFreeSource);
    ASSERT_TRUE(library.channelSetAttribute(stream, Attribute::Volume, 0.5f));
    ASSERT_TRUE(library.channelSetAttribute(stream, Attribute::Pan, -0.25f));
    ASSERT_TRUE(library.channelPlay(stream));
    ASSERT_TRUE(held->waitUntilHeld(10s));
    std::thread output([&] {
        std::vector<float> out(2 * 1024);
        library.renderOutput(out.data(), 1024);
    });
    std::this_thread::sleep_for(100ms);  // lets the output thread enter the mix

    auto answers = std::async(std::launch::async, [&] {
        float spectrum[kFftBins];
        return library.channelIsActive(stream) == Activity::Playing
               && library.channelGetData(stream, spectrum, kDataFft2048) == kFftBins
               && library.channelGetAttribute(stream, Attribute::Volume) == 0.5f
               && library.channelGetAttribute(stream, Attribute::Pan) == -0.25f
               && !library.channelIsSliding(stream, Attribute::Volume)
               && !library.channelIsSliding(stream, Attribute::Pan);
    });
    const bool answered = answers.wait_for(5s) == std::future_status::ready;
    held->release();
    output.join();
    EXPECT_TRUE(answered) << "a query waited for the mix";
    EXPECT_TRUE(answers.get());
}

}  // namespace
}  // namespace sonelle::audio
