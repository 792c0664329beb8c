// The equalizer and room effects through the real pipeline: sonelle-tool render with the
// window's slider positions, measured on the WAV it writes.

#include "support/audio_fixtures.h"
#include "core/embedded_defaults.h"
#include "support/audio_fixtures.h"
#include "support/run_program.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cmath>

using namespace sonelle::testing;

namespace {

constexpr int kRate = 44100;

class EffectsRender : public ::testing::Test {
protected:
    TempHome m_home;

    QString noise()
    {
        const QString path = m_home.file("noise.wav");
        if (!QFile::exists(path)) {
            EXPECT_TRUE(makeAudio(path, "anoisesrc=seed=7:amplitude=0.25:sample_rate=44100:duration=4",
                                  {"-ac", "2", "-c:a", "pcm_s16le"}));
        }
        return path;
    }

    std::vector<float> render(const QString& input, const QStringList& options, const QString& name)
    {
        const QString out = m_home.file(name + ".wav");
        const ProgramRun run = runTool(QStringList{"render", input, out} + options);
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        return channel(readWav(out), 0);
    }
};

QString flatBands(int band3)
{
    QStringList bands;
    for (int b = 0; b < 16; ++b)
        bands << QString::number(b == 3 ? band3 : 0);
    return bands.join(',');
}

double gainDb(const std::vector<float>& shaped, const std::vector<float>& flat, double hz)
{
    const long from = kRate, count = 3 * kRate - 1;
    return 20 * std::log10(toneAmplitude(shaped.data() + from, count, hz, kRate)
                           / toneAmplitude(flat.data() + from, count, hz, kRate));
}

}  // namespace

TEST_F(EffectsRender, ABandShapesNoiseLikeATwoOctavePeak)
{
    const std::vector<float> flat = render(noise(), {}, "flat");
    // Band 3 alone at position -5 is +5 dB at 156 Hz, half of it an octave away on
    // either side (the edges of a two-octave band), nothing three octaves away.
    const std::vector<float> peak = render(noise(), {"--eq", flatBands(-5)}, "peak");
    ASSERT_EQ(flat.size(), peak.size());
    EXPECT_NEAR(gainDb(peak, flat, 156), 5.0, 0.5);
    EXPECT_NEAR(gainDb(peak, flat, 312), 2.5, 0.5);
    EXPECT_NEAR(gainDb(peak, flat, 78), 2.5, 0.5);
    EXPECT_NEAR(gainDb(peak, flat, 1248), 0.0, 0.3);

    // Band 3 at the top with the gain at the bottom: +5 dB for that band, -5 dB for all
    // the others, which overlap it; the result is lower than the flat render near 156 Hz
    // (the bands sum) and lowest where no band is raised.
    const std::vector<float> shaped = render(noise(), {"--eq", flatBands(-10), "--gain", "10"}, "shaped");
    EXPECT_GT(gainDb(shaped, flat, 156), gainDb(shaped, flat, 1248) + 3.0);
}

TEST_F(EffectsRender, EffectsOnAtZeroChangeNothingAudible)
{
    const std::vector<float> off = render(noise(), {}, "off");
    const std::vector<float> on = render(
        noise(), {"--eq", flatBands(0), "--gain", "0", "--reverb", "0", "--echo", "0", "--chorus", "0"}, "on");
    ASSERT_EQ(off.size(), on.size());
    double largest = 0;
    for (std::size_t i = 0; i < on.size(); ++i)
        largest = std::max(largest, double(std::abs(on[i] - off[i])));
    EXPECT_LT(largest, std::pow(10.0, -90.0 / 20.0) * 0.25 * 4) << "largest difference " << largest;
}

TEST_F(EffectsRender, EchoRepeatsTheClickEveryHalfSecond)
{
    const QString click = m_home.file("click.wav");
    ASSERT_TRUE(makeAudio(click, "aevalsrc=exprs=if(eq(n\\,4410)\\,0.8\\,0):s=44100:d=3", {"-ac", "2", "-c:a", "pcm_s16le"}));
    const std::vector<float> source = channel(readWav(click), 0);
    ASSERT_GT(source.size(), std::size_t(4410));
    const float level = source[4410];
    ASSERT_GT(level, 0.5f);
    const std::vector<float> echoed = render(click, {"--echo", "100"}, "echo");
    ASSERT_GT(echoed.size(), std::size_t(3 * kRate - 10));
    // Fully wet, feedback 50 %: the click comes back 500 ms later at full level, then
    // at half, then at a quarter.
    EXPECT_NEAR(echoed[4410 + 22050], level, 0.002);
    EXPECT_NEAR(echoed[4410 + 44100], level / 2, 0.002);
    EXPECT_NEAR(echoed[4410 + 66150], level / 4, 0.002);
    EXPECT_NEAR(echoed[4410], 0.0, 0.002);
}

TEST_F(EffectsRender, PresetsComeFromTheHomeFolderAndBadOptionsAreRefused)
{
    ProgramRun run = runTool({"render", noise(), m_home.file("x.wav"), "--preset", "nothing", "--home", m_home.path()});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("no preset named 'nothing'")) << run.err.toStdString();

    // "搖滾" holds band 15 (14 kHz) at position -5 and band 0 (55 Hz) at -4: both ends
    // are raised (more than the band alone, as the neighbouring bands are raised too).
    ASSERT_TRUE(QDir().mkpath(m_home.path() + "Setting"));
    ASSERT_TRUE(sonelle::WriteResourceFile(QLatin1String(sonelle::kPresetsResource),
                                           m_home.path() + "Setting/EQPresets.ini"));
    const std::vector<float> flat = render(noise(), {}, "flat");
    const std::vector<float> rock = render(noise(), {"--preset", QString::fromUtf8("搖滾"), "--home", m_home.path()}, "rock");
    EXPECT_GT(gainDb(rock, flat, 14000), 5.0);
    EXPECT_GT(gainDb(rock, flat, 55), 3.0);

    for (const QStringList& bad : {QStringList{"--eq", "1,2,3"}, QStringList{"--gain", "11"},
                                   QStringList{"--reverb", "-1"}, QStringList{"--chorus", "x"}}) {
        run = runTool(QStringList{"render", noise(), m_home.file("y.wav")} + bad);
        EXPECT_EQ(run.status, 2) << bad.join(' ').toStdString();
        EXPECT_FALSE(run.err.isEmpty());
    }
}

// A presets file without a byte-order mark in the code page of the settings (Big5 when
// none is set) applies its bands by name, as the window would.
TEST_F(EffectsRender, ALegacyBig5PresetsFileAppliesItsBands)
{
    ASSERT_TRUE(QDir().mkpath(m_home.path() + "Setting"));
    QFile presets(m_home.path() + "Setting/EQPresets.ini");
    ASSERT_TRUE(presets.open(QIODevice::WriteOnly));
    // [低音] band 3 (156 Hz) at -10, [古典] flat.
    presets.write("[\xA7\x43" "\xAD\xB5]\r\nEQPresets3=-10\r\n[\xA5\x6A" "\xA8\xE5]\r\nEQPresets0=0\r\n");
    presets.close();
    const std::vector<float> flat = render(noise(), {}, "flat");
    const std::vector<float> bass = render(noise(), {"--preset", QString::fromUtf8("低音"), "--home", m_home.path()}, "bass");
    ASSERT_EQ(flat.size(), bass.size());
    EXPECT_NEAR(gainDb(bass, flat, 156), 10.0, 1.0);
    EXPECT_NEAR(gainDb(bass, flat, 5000), 0.0, 0.5);
}
