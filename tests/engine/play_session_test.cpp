/*
 * Plays two generated tones and tells from the recorded frequencies which track sounded when: 440
 * Hz is the first track, 880 Hz the second. The fixture parses a command line, runs the session
 * into a WAV and returns the printed lines; the tests then compare spans of that WAV with a level
 * taken from the middle of the first track. The option test stops at the parser, and the last test
 * runs the tool as a process and checks its exit statuses.
 */
#include "player_rig.h"

#include "engine/play_session.h"
#include "support/files.h"
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

using namespace sonelle;
using namespace sonelle::engine;
using namespace sonelle::testing;

namespace {

// The left channel of a 16-bit stereo WAV written by the wav: sink, as floats.
std::vector<float> wavLeft(const QString& path)
{
    const QByteArray bytes = readBytes(path);
    // The samples start 8 bytes after this tag: 4 for "data" itself and 4 for the chunk size,
    // which is not read, so everything up to the end of the file counts as samples.
    const qsizetype data = bytes.indexOf("data");
    std::vector<float> left;
    if (data < 0)
        return left;
    // A frame is 4 bytes, two 16-bit channels; the bound drops a cut-off frame at the end.
    for (qsizetype i = data + 8; i + 3 < bytes.size(); i += 4) {
        std::int16_t sample;
        std::memcpy(&sample, bytes.constData() + i, 2);
        left.push_back(float(sample) / 32768.0f);
    }
    return left;
}

// The level of a frequency between two times in seconds, or -1 when the recording is too short.
// The -1 fails a lower bound but satisfies an upper one, so an upper bound needs a lower one over
// the same span beside it.
double levelAt(const std::vector<float>& left, double from, double to, double frequency)
{
    const auto first = std::size_t(from * audio::kOutputRate), last = std::size_t(to * audio::kOutputRate);
    if (last > left.size())
        return -1;
    return toneLevel(std::vector<float>(left.begin() + long(first), left.begin() + long(last)), frequency);
}

class PlaySession : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The song clock ends a 3.4 s track at 3 s, which leaves 0.4 s of sound to fade out under
        // the next one.
        ASSERT_TRUE(makeToneWav(m_dir.filePath("a.wav"), 440, 3.4));
        ASSERT_TRUE(makeToneWav(m_dir.filePath("b.wav"), 880, 3.4));
    }
    // Plays a and b with a play mode into a recording; the lines printed.
    QStringList play(int mode, int seconds)
    {
        PlaySessionOptions options;
        const auto error = parsePlaySession({m_dir.filePath("a.wav"), m_dir.filePath("b.wav"), "--mode",
                                             QString::number(mode), "--out", "wav:" + recording(),
                                             "--seconds", QString::number(seconds)},
                                            options);
        // ASSERT_* would not compile here, as it returns nothing from a function that returns a
        // value.
        EXPECT_FALSE(error.has_value());
        std::FILE* out = std::tmpfile();
        EXPECT_EQ(runPlaySession(options, out), 0);
        std::rewind(out);
        QByteArray printed;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
            printed.append(buffer, qsizetype(n));
        std::fclose(out);
        return QString::fromUtf8(printed).split(u'\n', Qt::SkipEmptyParts);
    }
    QString recording() const { return m_dir.filePath("out.wav"); }

    QTemporaryDir m_dir;
};

TEST_F(PlaySession, LoopDownRecordsACrossFadeThenBThenAAgain)
{
    const QStringList lines = play(4, 8);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("0:02 / 0:03 | Wave PCM | 立體聲 | 44100 Hz | 1411 kbps\ta")))
        << lines.first().toStdString();
    const std::vector<float> left = wavLeft(recording());
    const double full = levelAt(left, 1.5, 2.5, 440);
    ASSERT_GT(full, 0.05);
    EXPECT_LT(levelAt(left, 1.5, 2.5, 880), 0.01 * full);
    EXPECT_GT(levelAt(left, 3.1, 3.3, 440), 0.3 * full);   // a fading out …
    EXPECT_GT(levelAt(left, 3.1, 3.3, 880), 0.05 * full);  // … while b fades in
    // The fade that starts at 3 s is over by 4 s and b ends at 6 s, so this span holds b alone; a
    // is back at full level once the next fade ends at 7 s.
    EXPECT_NEAR(levelAt(left, 4.2, 5.8, 880), full, 0.05 * full);
    EXPECT_NEAR(levelAt(left, 7.2, 8.0, 440), full, 0.05 * full);
}

TEST_F(PlaySession, ModeOneStopsAfterTheFirstTrackAndModeTwoRepeatsIt)
{
    // The 20 s limit lies far beyond the track, so the stop comes from the mode.
    const QStringList once = play(1, 20);
    EXPECT_EQ(once.last(), QStringLiteral("已停止 ...\t"));
    std::vector<float> left = wavLeft(recording());
    EXPECT_LT(left.size(), std::size_t(4 * audio::kOutputRate));  // the clock stopped at 3 s
    EXPECT_GT(levelAt(left, 1.5, 2.5, 440), 0.05);

    play(2, 8);
    left = wavLeft(recording());
    const double full = levelAt(left, 1.5, 2.5, 440);
    EXPECT_NEAR(levelAt(left, 4.2, 5.8, 440), full, 0.05 * full);  // a again
    EXPECT_LT(levelAt(left, 4.2, 5.8, 880), 0.01 * full);          // never b
}

TEST(PlaySessionLine, RejectsWrongOptions)
{
    const struct { QStringList args; const char* error; } cases[] = {
        {{}, "usage"},
        {{"a.wav", "--mode", "6"}, "1 to 5"},
        {{"a.wav", "--mode"}, "needs a value"},
        {{"a.wav", "--out", "alsa"}, "sdl, null or wav:PATH"},
        {{"a.wav", "--seconds", "0"}, "from 1 on"},
        {{"a.wav", "--loud"}, "unknown option"},
    };
    for (const auto& c : cases) {
        PlaySessionOptions options;
        const auto error = parsePlaySession(c.args, options);
        ASSERT_TRUE(error.has_value()) << c.args.join(' ').toStdString();
        EXPECT_TRUE(error->contains(QLatin1String(c.error))) << error->toStdString();
    }
    PlaySessionOptions options;
    EXPECT_FALSE(parsePlaySession({"a.wav", "http://x/y", "--mode", "5", "--seconds", "9"}, options));
    // The parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(options.items, (QStringList{"a.wav", "http://x/y"}));
    EXPECT_EQ(options.mode, 5);
    EXPECT_EQ(options.seconds, 9);
}

}  // namespace

namespace {

TEST(PlayCommand, PlaysThroughTheCompanion)
{
    QTemporaryDir dir;
    ASSERT_TRUE(makeToneWav(dir.filePath("a.wav"), 440, 3.4));
    const QString out = dir.filePath("out.wav");
    const ProgramRun run = runTool({"play", dir.filePath("a.wav"), "--mode", "1", "--out", "wav:" + out});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("0:02 / 0:03 | Wave PCM | 立體聲 | 44100 Hz | 1411 kbps\ta\n")))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.endsWith(QStringLiteral("已停止 ...\t\n")));
    // More than 2 s of audio: 2 × 44100 frames × 4 bytes = 352800 bytes.
    EXPECT_GT(readBytes(out).size(), 2 * audio::kOutputRate * 4);

    const ProgramRun missing = runTool({"play", dir.filePath("none.wav"), "--out", "null"});
    // A file that cannot be played gives status 1, a command line without items 2.
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(runTool({"play"}).status, 2);
}

}  // namespace
