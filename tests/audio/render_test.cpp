// The playback pipeline measured on real audio: files made by the ffmpeg CLI, rendered
// through renderFile() (the code behind `sonelle-tool render`), compared with ffmpeg's own
// decode.

#include "audio/render_job.h"
#include "audio/wav_writer.h"
#include "support/audio_fixtures.h"
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <vector>

namespace sonelle::audio {
namespace {

using testing::Pcm;

// Stereo test signal with different left and right content and some noise, so that an
// offset or a swapped channel shows.
const QString kStereoSignal =
    QStringLiteral("aevalsrc=0.4*sin(2*PI*440*t)+0.1*random(0)|0.3*sin(2*PI*523.25*t)+0.1*random(1):s=44100:d=%1");

// Gives a parameterized case its extension as name suffix, as in
// Formats/LosslessRender.IsBitExactAgainstFfmpeg/flac. GoogleTest takes only letters, digits and
// underscores there and wants each suffix once per suite, so a parameter with a dot or dash would
// need converting first.
std::string extensionName(const ::testing::TestParamInfo<const char*>& info)
{
    return info.param;
}

// Every test gets a fresh fixture and with it a directory of its own, so the fixed file names used
// below cannot clash between tests.
class RenderTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Renders `input` and reads the result back. The request is taken by value and its input and
    // output are overwritten, so callers set only the options under test. Each call writes the
    // same out.wav; earlier results stay usable because the samples are held in the returned Pcm.
    // The checks are EXPECT because ASSERT can only return from a void function, so after a failed
    // render the read still runs.
    Pcm render(const QString& input, RenderRequest request = {})
    {
        request.input = input.toStdString();
        request.output = path(QStringLiteral("out.wav")).toStdString();
        const RenderResult result = renderFile(request);
        EXPECT_TRUE(result.ok) << result.error;
        Pcm pcm = testing::readWav(path(QStringLiteral("out.wav")));
        EXPECT_EQ(pcm.sampleRate, 44100);
        EXPECT_EQ(pcm.channels, 2);
        // The length renderFile() reports must agree with what the WAV file holds; the duration
        // checks in other tests lean on either number.
        EXPECT_EQ(pcm.frames(), result.frames);
        return pcm;
    }

    QTemporaryDir m_dir;
};

// Lossless formats at 44.1 kHz stereo come out sample for sample as ffmpeg decodes them.
class LosslessRender : public RenderTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(LosslessRender, IsBitExactAgainstFfmpeg)
{
    const QString file = path(QStringLiteral("in.") + GetParam());
    // Asking for 16-bit samples keeps a deeper format, and the rounding it would bring, out of an
    // exact comparison.
    ASSERT_TRUE(testing::makeAudio(file, kStereoSignal.arg(12), {"-sample_fmt", "s16"}));
    const Pcm ours = render(file);
    const Pcm theirs = testing::ffmpegDecode(file);
    ASSERT_EQ(ours.samples.size(), theirs.samples.size());
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing the sample data; the size check
    // above has already reported a difference in length.
    EXPECT_TRUE(ours.samples == theirs.samples);
}

INSTANTIATE_TEST_SUITE_P(Formats, LosslessRender, ::testing::Values("flac", "wav", "aiff"), extensionName);

// Lossy formats: the same audio as ffmpeg's decode after alignment, the difference below
// -60 dB of the signal.
class LossyRender : public RenderTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(LossyRender, MatchesFfmpegWithinMinus60Db)
{
    const QString file = path(QStringLiteral("in.") + GetParam());
    ASSERT_TRUE(testing::makeAudio(file, kStereoSignal.arg(12), {}));
    const Pcm ours = render(file);
    const Pcm theirs = testing::ffmpegDecode(file);
    // Must hold before the alignment below, which reads 8192 frames starting one second in.
    ASSERT_GT(ours.frames(), 44100 * 11);
    EXPECT_NEAR(ours.frames(), theirs.frames(), 1);
    for (int c = 0; c < 2; ++c) {
        const auto a = testing::channel(theirs, c);
        const auto b = testing::channel(ours, c);
        // The lag is measured per channel on a stretch away from the start. Frame i of ffmpeg's
        // decode corresponds to frame i + lag of ours, so a positive lag means our render comes
        // later.
        const long lag = testing::bestLag(testing::channel(theirs, c, 44100, 8192),
                                          testing::channel(ours, c, 44100, 8192), 1024);
        double signal = 0, error = 0;
        // The first and last 2048 frames are left out, so differences at the edges of the file do
        // not count. The lag can still push j outside our samples, hence the check inside the
        // loop.
        for (long i = 2048; i + 2048 < long(a.size()); ++i) {
            const long j = i + lag;
            if (j < 0 || j >= long(b.size()))
                continue;
            signal += double(a[i]) * a[i];
            error += double(a[i] - b[j]) * (a[i] - b[j]);
        }
        ASSERT_GT(signal, 0);
        // -60 dB means the error energy is below one millionth of the signal energy. The 1e-20
        // keeps the logarithm finite when both decodes agree exactly. The lag is printed because a
        // wrong alignment shows up here as a large error.
        EXPECT_LT(10 * std::log10((error + 1e-20) / signal), -60.0) << "channel " << c << ", lag " << lag;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, LossyRender, ::testing::Values("mp3", "ogg"), extensionName);

// The block conversion takes a vector path for runs of eight and the single-sample one
// for the rest: both must round halves to even and clip the same way, NaN included.
TEST(WavSamples, BlockConversionMatchesTheSingleSampleOne)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The checks at the end pick values by position, so new ones belong after the last: 8 is NaN,
    // 10 to 12 are the halves, 20 is 3e9 / 32768. That one scales back to 3e9, more than a 32-bit
    // integer holds, so a conversion that clips only after going to an integer would get it wrong.
    std::vector<float> in = {0.0f, -0.0f, 1.0f, -1.0f, 2.0f, -2.0f, inf, -inf, nan, -nan,
                             0.5f / 32768, 1.5f / 32768, 2.5f / 32768, -0.5f / 32768, -1.5f / 32768,
                             32767.5f / 32768, -32768.5f / 32768, 32766.5f / 32768, 1e30f, -1e30f, 3e9f / 32768,
                             1e-40f};
    // Sweeps past both ends of the 16-bit range, a quarter step off the whole values so that no
    // sample is a tie. This adds 11429 values to the 22 above; 11451 is 1431 runs of eight plus 3,
    // so the tail is exercised too.
    for (int i = -40000; i <= 40000; i += 7)
        in.push_back(float(i) / 32768.0f + 0.25f / 32768.0f);
    std::vector<std::int16_t> out(in.size());
    floatsToS16(in.data(), in.size(), out.data());
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ(out[i], floatToS16(in[i])) << "sample " << i << " = " << in[i];
    // 1.0 scales to 32768, one more than the format can hold, and is clipped; -1.0 fits exactly.
    EXPECT_EQ(out[2], 32767);
    EXPECT_EQ(out[3], -32768);
    // NaN has a fixed result, the lowest sample value, which both paths must share.
    EXPECT_EQ(out[8], -32768);
    EXPECT_EQ(out[10], 0);   // 0.5 to even
    EXPECT_EQ(out[11], 2);   // 1.5 to even
    EXPECT_EQ(out[12], 2);   // 2.5 to even
    EXPECT_EQ(out[20], 32767);
}

TEST_F(RenderTest, ResamplesA48kHzFileTo44kHzKeepingDurationAndPitch)
{
    const QString file = path(QStringLiteral("in48.flac"));
    ASSERT_TRUE(testing::makeAudio(file, QStringLiteral("sine=f=1000:r=48000:d=10"), {"-ac", "2"}));
    const Pcm out = render(file);
    EXPECT_NEAR(out.frames(), 441000, 44);  // 10 s within 1 ms
    // Eight seconds from the first second on, which leaves the start and end of the resampled file
    // out of the measurement.
    const auto left = testing::channel(out, 0, 44100, 44100 * 8);
    // Catches samples passed through without resampling: played at 44.1 kHz, the tone would drop
    // to 1000 * 44100 / 48000 = 918.75 Hz.
    EXPECT_NEAR(testing::sineFrequency(left, 44100), 1000.0, 0.5);
}

// Start and end land on the requested second: the first frame is the file's frame at
// 125.000 s; an end of 300 s gives 175.000 s.
class RangeRender : public RenderTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RangeRender, StartsAndEndsOnTheRequestedSecond)
{
    const QString file = path(QStringLiteral("long.") + GetParam());
    // Five seconds longer than the end requested below, so stopping at 300 s differs from running
    // to the end of the file.
    ASSERT_TRUE(testing::makeAudio(file, kStereoSignal.arg(305), {}));
    const Pcm whole = testing::ffmpegDecode(file);
    ASSERT_NEAR(whole.frames(), 305 * 44100, 1);

    RenderRequest request;
    request.startSeconds = 125;
    const Pcm fromStart = render(file, request);
    EXPECT_NEAR(fromStart.frames(), 180 * 44100, 44);
    // Where in the file does the render begin? Match its first 0.2 s against the file
    // around 125 s.
    const long expected = 125 * 44100;
    // The reference begins 2048 frames before 125 s and runs 2048 frames past the 8192 being
    // matched, leaving room for a shift in either direction.
    const auto reference = testing::channel(whole, 0, expected - 2048, 8192 + 4096);
    auto head = testing::channel(fromStart, 0, 0, 8192);
    // The same 2048 frames are put before the render as silence. An exact start then sits at index
    // 2048 in both signals and gives lag 0; without the padding, a correct render would look 2048
    // frames off.
    head.insert(head.begin(), 2048, 0.0f);
    const long lag = testing::bestLag(head, reference, 1024);
    EXPECT_LE(std::abs(lag), 44) << "the render starts " << lag << " frames off 125 s";

    // The request still starts at 125 s, so both limits apply together.
    request.endSeconds = 300;
    const Pcm range = render(file, request);
    EXPECT_NEAR(range.frames(), 175 * 44100, 44);
}

INSTANTIATE_TEST_SUITE_P(Formats, RangeRender, ::testing::Values("mp3", "flac"), extensionName);

// Tempo is a change in percent and pitch one in semitones, each independent of the other. From a
// 10 s tone at 440 Hz, the length is 10 / (1 + tempo / 100) and the frequency 440 * 2^(pitch /
// 12): -20 and -12 give 10 / 0.8 = 12.5 s and 220 Hz.
struct TempoCase {
    float tempo;
    float pitch;
    double seconds;
    double frequency;
    double frequencyTolerance;
};

class TempoRender : public RenderTest, public ::testing::WithParamInterface<TempoCase> {};

TEST_P(TempoRender, ChangesDurationAndPitchAsAsked)
{
    const TempoCase c = GetParam();
    const QString file = path(QStringLiteral("sine.flac"));
    ASSERT_TRUE(testing::makeAudio(file, QStringLiteral("sine=f=440:r=44100:d=10"), {"-ac", "2"}));
    RenderRequest request;
    request.tempoPercent = c.tempo;
    request.pitchSemitones = c.pitch;
    const Pcm out = render(file, request);
    EXPECT_NEAR(out.frames() / 44100.0, c.seconds, c.seconds * 0.01);
    // Only the middle half is measured, away from the edges of the processed audio.
    const auto middle = testing::channel(out, 0, out.frames() / 4, out.frames() / 2);
    EXPECT_NEAR(testing::sineFrequency(middle, 44100), c.frequency, c.frequencyTolerance);
}

INSTANTIATE_TEST_SUITE_P(Cases, TempoRender,
                         ::testing::Values(TempoCase{25, 0, 8.0, 440, 2}, TempoCase{0, 12, 10.0, 880, 3},
                                           TempoCase{-20, -12, 12.5, 220, 2}),
                         [](const auto& info) {
                             // A minus sign is not allowed in a test name, so it is spelled out:
                             // the last case becomes tempominus20_pitchminus12.
                             auto signedName = [](float v) {
                                 return (v < 0 ? "minus" : "") + std::to_string(std::abs(int(v)));
                             };
                             return "tempo" + signedName(info.param.tempo) + "_pitch" + signedName(info.param.pitch);
                         });

TEST_F(RenderTest, BalanceAttenuatesTheOtherSide)
{
    const QString file = path(QStringLiteral("sine.wav"));
    ASSERT_TRUE(testing::makeAudio(file, QStringLiteral("sine=f=440:r=44100:d=2"), {"-ac", "2"}));
    // The render without balance is the baseline, so the test sees only what balance changes.
    const Pcm plain = render(file);
    for (float balance : {1.0f, -0.5f}) {
        RenderRequest request;
        request.balance = balance;
        const Pcm out = render(file, request);
        ASSERT_EQ(out.samples.size(), plain.samples.size());
        // Balance lowers the side it moves away from and leaves the other at full level: 1 gives
        // left 0 and right 1, -0.5 gives left 1 and right 0.5.
        const float left = balance > 0 ? 1.0f - balance : 1.0f;
        const float right = balance < 0 ? 1.0f + balance : 1.0f;
        for (std::size_t i = 0; i < plain.samples.size(); i += 2) {
            // Samples are interleaved, left first. One step of tolerance covers rounding the
            // scaled value to a whole sample.
            ASSERT_NEAR(out.samples[i], plain.samples[i] * left, 1.0) << i;
            ASSERT_NEAR(out.samples[i + 1], plain.samples[i + 1] * right, 1.0) << i;
        }
    }
}

// Damaged files play what can be decoded, or fail cleanly; nothing crashes or hangs.
class DamagedRender : public RenderTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DamagedRender, PlaysWhatItCanOrFailsCleanly)
{
    const QString file = path(QStringLiteral("in.") + GetParam());
    ASSERT_TRUE(testing::makeAudio(file, kStereoSignal.arg(10), {}));
    QFile original(file);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    original.close();

    struct Damage {
        const char* name;
        QByteArray bytes;
        double minSeconds, maxSeconds;  // a successful render's length
    };
    QByteArray garbled = bytes;
    // Overwrites up to 4000 bytes from one third into the file and keeps its length, so the header
    // and the later audio survive. The pattern depends only on the position, which makes a failure
    // repeatable.
    for (qsizetype i = garbled.size() / 3; i < garbled.size() / 3 + 4000 && i < garbled.size(); ++i)
        garbled[i] = char((i * 7919) & 0xFF);
    // The bounds are loose because bytes do not map evenly to time in compressed formats: half of
    // a 10 s file may hold more or less than 5 s.
    const Damage damages[] = {
        {"cut in half", bytes.left(bytes.size() / 2), 3.5, 6.5},
        {"garbage in the middle", garbled, 8.0, 10.5},
        {"header only", bytes.left(64), 0.0, 0.5},
        {"empty", QByteArray(), 0.0, 0.0},
        {"zeros", QByteArray(20000, '\0'), 0.0, 0.5},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        const QString damaged = path(QStringLiteral("damaged.") + GetParam());
        QFile out(damaged);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(damage.bytes);
        out.close();
        RenderRequest request;
        request.input = damaged.toStdString();
        request.output = path(QStringLiteral("damaged.wav")).toStdString();
        const RenderResult result = renderFile(request);
        // Either outcome is accepted, but a success must have a plausible length and a failure
        // must say why.
        if (result.ok) {
            EXPECT_GE(result.frames / 44100.0, damage.minSeconds);
            EXPECT_LE(result.frames / 44100.0, damage.maxSeconds);
        } else {
            EXPECT_FALSE(result.error.empty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, DamagedRender, ::testing::Values("mp3", "flac", "ogg", "wav"), extensionName);

// The command itself: errors go to stderr with a non-zero status.
struct ToolCase {
    QStringList args;  // "IN" and "OUT" are replaced by files of the test
    // In the cases below, 1 stands for a file or range that cannot be rendered and 2 for a wrong
    // command line.
    int status;
    const char* message;
};

class RenderCommand : public RenderTest, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(RenderCommand, ReportsErrorsAndSuccess)
{
    const ToolCase c = GetParam();
    const QString good = path(QStringLiteral("in.wav"));
    ASSERT_TRUE(testing::makeAudio(good, QStringLiteral("sine=f=440:r=44100:d=1"), {"-ac", "2"}));
    QFile bad(path(QStringLiteral("bad.mp3")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not audio at all");
    bad.close();
    QStringList args{QStringLiteral("render")};
    for (QString arg : c.args) {
        arg.replace(QLatin1String("IN"), good).replace(QLatin1String("BAD"), path(QStringLiteral("bad.mp3")));
        arg.replace(QLatin1String("MISSING"), path(QStringLiteral("missing.mp3")));
        arg.replace(QLatin1String("OUT"), path(QStringLiteral("out.wav")));
        args << arg;
    }
    const testing::ProgramRun tool = testing::runTool(args);
    EXPECT_EQ(tool.status, c.status);
    EXPECT_TRUE(tool.err.contains(QLatin1String(c.message))) << tool.err.toStdString();
    // The output file must exist exactly when the command succeeds. This works because the
    // directory is new for each case and nothing else in this test writes out.wav.
    EXPECT_EQ(QFile::exists(path(QStringLiteral("out.wav"))), c.status == 0);
}

// Cases are named by index, since their arguments hold characters a test name may not have. The
// input lasts one second, which is why a start at 5 lies beyond its end.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderCommand,
    ::testing::Values(ToolCase{{"IN", "OUT"}, 0, ""}, ToolCase{{"MISSING", "OUT"}, 1, "no such file"},
                      ToolCase{{"BAD", "OUT"}, 1, "cannot decode"},
                      ToolCase{{"IN", "OUT", "--tempo", "fast"}, 2, "not a number"},
                      ToolCase{{"IN", "OUT", "--speed", "2"}, 2, "unknown option"},
                      ToolCase{{"IN", "OUT", "--start", "5"}, 1, "beyond the end"},
                      ToolCase{{"IN"}, 2, "usage"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace sonelle::audio
