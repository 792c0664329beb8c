// sonelle-tool play: a playlist through the player core, its clock, play modes and
// cross-fades, recorded through the wav: output.

#include "audio/library.h"
#include "support/audio_fixtures.h"
#include "support/files.h"
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace sonelle;
using namespace sonelle::testing;

namespace {

bool makeTone(const QString& path, double frequency)
{
    return makeAudio(path, QStringLiteral("sine=frequency=%1:duration=3.4:sample_rate=44100").arg(frequency),
                     {QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")});
}

double levelAt(const std::vector<float>& left, double from, double to, double frequency)
{
    const auto first = long(from * audio::kOutputRate), last = long(to * audio::kOutputRate);
    if (last > long(left.size()))
        return -1;
    return toneAmplitude(left.data() + first, last - first, frequency, audio::kOutputRate);
}

class PlaySession : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(makeTone(m_dir.filePath("a.wav"), 440));
        ASSERT_TRUE(makeTone(m_dir.filePath("b.wav"), 880));
    }
    // Plays a and b with a play mode into a recording; the lines printed.
    QStringList play(int mode, int seconds)
    {
        const ProgramRun run = runTool({"play", m_dir.filePath("a.wav"), m_dir.filePath("b.wav"), "--mode",
                                        QString::number(mode), "--out", "wav:" + recording(), "--seconds",
                                        QString::number(seconds)});
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        return run.out.split(u'\n', Qt::SkipEmptyParts);
    }
    QString recording() const { return m_dir.filePath("out.wav"); }
    std::vector<float> heard() const { return channel(readWav(recording()), 0); }

    QTemporaryDir m_dir;
};

TEST_F(PlaySession, LoopDownRecordsACrossFadeThenBThenAAgain)
{
    const QStringList lines = play(4, 8);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("0:01 / 0:03 | Wave PCM | 立體聲 | 44100 Hz | 1411 kbps\ta")))
        << lines.first().toStdString();
    const std::vector<float> left = heard();
    const double full = levelAt(left, 1.5, 2.5, 440);
    ASSERT_GT(full, 0.05);
    EXPECT_LT(levelAt(left, 1.5, 2.5, 880), 0.01 * full);
    // The clock ends a at 3 s (its range is 0..3): b fades in while a fades out.
    EXPECT_GT(levelAt(left, 3.1, 3.3, 440), 0.3 * full);
    EXPECT_GT(levelAt(left, 3.1, 3.3, 880), 0.05 * full);
    EXPECT_NEAR(levelAt(left, 4.2, 5.8, 880), full, 0.05 * full);
    EXPECT_NEAR(levelAt(left, 7.2, 8.0, 440), full, 0.05 * full);  // then a again
}

TEST_F(PlaySession, ModeOneStopsAfterTheFirstTrackAndModeTwoRepeatsIt)
{
    const QStringList once = play(1, 20);
    ASSERT_FALSE(once.isEmpty());
    EXPECT_EQ(once.last(), QStringLiteral("已停止 ...\t"));
    std::vector<float> left = heard();
    EXPECT_LT(left.size(), std::size_t(4 * audio::kOutputRate));  // the clock stopped at 3 s
    EXPECT_GT(levelAt(left, 1.5, 2.5, 440), 0.05);

    play(2, 8);
    left = heard();
    const double full = levelAt(left, 1.5, 2.5, 440);
    EXPECT_NEAR(levelAt(left, 4.2, 5.8, 440), full, 0.05 * full);  // a again
    EXPECT_LT(levelAt(left, 4.2, 5.8, 880), 0.01 * full);          // never b
}

TEST(PlayCommand, PrintsTheClockAndRejectsWrongOptions)
{
    QTemporaryDir dir;
    ASSERT_TRUE(makeTone(dir.filePath("a.wav"), 440));
    const QString out = dir.filePath("out.wav");
    const ProgramRun run = runTool({"play", dir.filePath("a.wav"), "--mode", "1", "--out", "wav:" + out});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("0:01 / 0:03 | Wave PCM | 立體聲 | 44100 Hz | 1411 kbps\ta\n")))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.endsWith(QStringLiteral("已停止 ...\t\n")));
    EXPECT_GT(readBytes(out).size(), 2 * audio::kOutputRate * 4);

    const ProgramRun missing = runTool({"play", dir.filePath("none.wav"), "--out", "null"});
    EXPECT_EQ(missing.status, 1);

    const struct { QStringList args; const char* error; } cases[] = {
        {{}, "usage"},
        {{"a.wav", "--mode", "6"}, "1 to 5"},
        {{"a.wav", "--mode"}, "needs a value"},
        {{"a.wav", "--out", "alsa"}, "sdl, null or wav:PATH"},
        {{"a.wav", "--seconds", "0"}, "from 1 on"},
        {{"a.wav", "--loud"}, "unknown option"},
        {{"a.wav", "--echo", "101"}, "from 0 to 100"},
        {{"a.wav", "--eq", "1,2"}, "16 positions"},
        {{"a.wav", "--pitch", "x"}, "not a number"},
    };
    for (const auto& c : cases) {
        const ProgramRun wrong = runTool(QStringList{"play"} + c.args);
        EXPECT_EQ(wrong.status, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(wrong.err.contains(QLatin1String(c.error))) << wrong.err.toStdString();
    }
}

// The effect options reach the sound of every track as render's do: a 440 Hz burst from
// 1.2 to 1.8 s, recorded plain and with each option, measured against the plain level.
TEST(PlayCommand, EffectOptionsChangeWhatIsHeard)
{
    QTemporaryDir dir;
    const QString in = dir.filePath("burst.wav");
    ASSERT_TRUE(makeAudio(in, QStringLiteral("aevalsrc=if(between(t\\,1.2\\,1.8)\\,0.5*sin(2*PI*440*t)\\,0):s=44100:d=6"),
                          {QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")}));
    const auto record = [&](const QStringList& effects) {
        const QString out = dir.filePath("out.wav");
        const ProgramRun run = runTool(QStringList{"play", in, "--out", "wav:" + out, "--seconds", "4"} + effects);
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        return readWav(out);
    };
    const Pcm plain = record({});
    const double full = levelAt(channel(plain, 0), 1.3, 1.7, 440);
    ASSERT_GT(full, 0.2);
    EXPECT_LT(levelAt(channel(plain, 0), 2.0, 2.2, 440), 0.01);

    const QString band440 = "0,0,0,0,0,0,10,0,0,0,0,0,0,0,0,0";  // the 440 Hz band 10 dB down
    const struct {
        QStringList effects;
        double from, to, frequency;
        int channel;
        double minimum, maximum;  // of the level over the plain one
    } cases[] = {
        {{"--eq", band440}, 1.3, 1.7, 440, 0, 0.29, 0.34},
        {{"--eq", band440, "--gain", "10"}, 1.3, 1.7, 440, 0, 0, 0.2},  // and every band 5 dB down
        {{"--pitch", "12"}, 1.4, 1.7, 880, 0, 0.5, 1.5},
        {{"--pitch", "12"}, 1.4, 1.7, 440, 0, 0, 0.05},
        {{"--balance", "-1"}, 1.3, 1.7, 440, 1, 0, 0.02},
        {{"--echo", "100"}, 1.3, 1.7, 440, 0, 0, 0.05},    // all wet: the burst itself is gone
        {{"--echo", "100"}, 2.0, 2.2, 440, 0, 0.8, 1.2},   // and comes back 500 ms later
        {{"--tempo", "-50"}, 2.6, 3.4, 440, 0, 0.5, 1.5},  // at half speed the burst plays from 2.4 s
    };
    for (const auto& c : cases) {
        const Pcm heard = record(c.effects);
        const double level = levelAt(channel(heard, c.channel), c.from, c.to, c.frequency) / full;
        EXPECT_GE(level, c.minimum) << c.effects.join(' ').toStdString();
        EXPECT_LE(level, c.maximum) << c.effects.join(' ').toStdString();
    }
}

}  // namespace
