// audio::Library on real files: handles, positions, lengths, tags, slides recorded by the
// wav: sink, the spectrum, and the real-time null sink.

#include "audio/library.h"
#include "support/audio_fixtures.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QThread>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace sonelle::audio {
namespace {

using testing::Pcm;

class LibraryTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    std::string file(const QString& name) const { return path(name).toStdString(); }

    // A manual-clock library recording into wav:out.wav.
    std::unique_ptr<Library> recorder()
    {
        return std::make_unique<Library>(
            LibraryOptions{.output = "wav:" + file(QStringLiteral("out.wav")), .manualClock = true, .useEnvironment = false});
    }

    // Renders `seconds` in device-sized periods.
    static void run(Library& library, double seconds)
    {
        std::array<float, 1024 * 2> period;
        for (long left = long(seconds * 44100); left > 0; left -= 1024)
            library.renderOutput(period.data(), std::min(1024L, left));
    }

    Handle openTempo(Library& library, const QString& name)
    {
        const Handle source = library.streamCreateFile(file(name));
        EXPECT_NE(source, 0u);
        return library.tempoCreate(source, kFxFreeSource);
    }

    QTemporaryDir m_dir;
};

TEST_F(LibraryTest, VolumeSlideRisesMonotonicallyOverOneSecondWithoutClicks)
{
    ASSERT_TRUE(testing::makeAudio(path("tone.wav"), "sine=f=1000:r=44100:d=3", {"-ac", "2"}));
    {
        auto library = recorder();
        const Handle stream = openTempo(*library, "tone.wav");
        library->channelSetAttribute(stream, Attribute::Volume, 0.0f);
        ASSERT_TRUE(library->channelPlay(stream));
        ASSERT_TRUE(library->channelSlideAttribute(stream, Attribute::Volume, 1.0f, 1000));
        EXPECT_TRUE(library->channelIsSliding(stream, Attribute::Volume));
        run(*library, 2.0);
        EXPECT_FALSE(library->channelIsSliding(stream, Attribute::Volume));
        EXPECT_FLOAT_EQ(*library->channelGetAttribute(stream, Attribute::Volume), 1.0f);
    }
    const Pcm out = testing::readWav(path("out.wav"));
    const Pcm ref = testing::ffmpegDecode(path("tone.wav"));
    ASSERT_EQ(out.frames(), 88200);
    const auto o = testing::channel(out, 0);
    const auto r = testing::channel(ref, 0, 0, 88200);
    double lastGain = 0;
    long rising = -1, full = -1;
    float maxStepOut = 0, maxStepRef = 0;
    for (long i = 1; i < long(o.size()); ++i) {
        maxStepOut = std::max(maxStepOut, std::abs(o[i] - o[i - 1]));
        maxStepRef = std::max(maxStepRef, std::abs(r[i] - r[i - 1]));
        if (std::abs(r[i]) < 0.04f)  // the tone peaks near 0.09
            continue;
        const double gain = o[i] / r[i];
        ASSERT_GE(gain, lastGain - 0.002) << "falls at frame " << i;
        lastGain = std::max(lastGain, gain);
        if (rising < 0 && gain > 0.005)
            rising = i;
        if (full < 0 && gain > 0.995)
            full = i;
    }
    ASSERT_GE(rising, 0);
    ASSERT_GE(full, 0);
    EXPECT_NEAR((full - rising) / 44.1, 990.0, 20.0);  // 0.5 % .. 99.5 % of a 1,000 ms ramp
    EXPECT_LT(rising, 441);                            // starts with the first frame
    EXPECT_LE(maxStepOut, maxStepRef + 2.0f / 32768);  // no step larger than the tone's own
}

TEST_F(LibraryTest, SecondStreamCrossFadesWithTheFirst)
{
    ASSERT_TRUE(testing::makeAudio(path("a.wav"), "sine=f=440:r=44100:d=4", {"-ac", "2"}));
    ASSERT_TRUE(testing::makeAudio(path("b.wav"), "sine=f=660:r=44100:d=4", {"-ac", "2"}));
    {
        auto library = recorder();
        const Handle a = openTempo(*library, "a.wav");
        library->channelPlay(a);
        run(*library, 0.5);
        const Handle b = openTempo(*library, "b.wav");
        library->channelSetAttribute(b, Attribute::Volume, 0.0f);
        library->channelPlay(b);
        library->channelSlideAttribute(b, Attribute::Volume, 1.0f, 1000);
        library->channelSlideAttribute(a, Attribute::Volume, 0.0f, 1000);
        run(*library, 1.5);
        EXPECT_TRUE(library->streamFree(a));
        run(*library, 0.2);
    }
    const Pcm out = testing::readWav(path("out.wav"));
    const auto left = testing::channel(out, 0);
    const auto reference = testing::channel(testing::ffmpegDecode(path("a.wav")), 0);
    const double fullA = testing::toneAmplitude(reference.data(), 4410, 440, 44100);
    struct Point {
        double seconds, a, b;
    };
    for (const Point& p : {Point{0.25, 1, 0}, Point{0.75, 0.75, 0.25}, Point{1.0, 0.5, 0.5}, Point{1.25, 0.25, 0.75},
                           Point{1.8, 0, 1}}) {
        const long centre = long(p.seconds * 44100);
        const float* window = left.data() + centre - 2205;
        EXPECT_NEAR(testing::toneAmplitude(window, 4410, 440, 44100) / fullA, p.a, 0.03) << p.seconds;
        EXPECT_NEAR(testing::toneAmplitude(window, 4410, 660, 44100) / fullA, p.b, 0.03) << p.seconds;
    }
    float maxStep = 0;
    for (std::size_t i = 1; i < left.size(); ++i)
        maxStep = std::max(maxStep, std::abs(left[i] - left[i - 1]));
    EXPECT_LT(maxStep, float(fullA * 2 * M_PI * 660 / 44100 * 1.1));
    EXPECT_GT(fullA, 0.05);  // never steeper than the tones
}

TEST_F(LibraryTest, ZeroAndStaleHandlesFailSoftly)
{
    ASSERT_TRUE(testing::makeAudio(path("t.wav"), "sine=f=440:r=44100:d=1", {"-ac", "2"}));
    Library library({.output = "null", .manualClock = true, .useEnvironment = false});
    const Handle source = library.streamCreateFile(file("t.wav"));
    ASSERT_NE(source, 0u);
    EXPECT_FALSE(library.channelPlay(source)) << "a decode stream does not play by itself";
    const Handle stream = library.tempoCreate(source, kFxFreeSource);
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(library.tempoCreate(source, kFxFreeSource), 0u) << "one tempo stream per source";
    EXPECT_FALSE(library.streamFree(source)) << "the tempo stream owns its source";
    ASSERT_TRUE(library.streamFree(stream));

    float fft[kFftBins];
    for (Handle dead : {Handle(0), stream, source, Handle(9999)}) {
        SCOPED_TRACE(dead);
        EXPECT_FALSE(library.channelPlay(dead));
        EXPECT_FALSE(library.channelPause(dead));
        EXPECT_FALSE(library.channelStop(dead));
        EXPECT_FALSE(library.streamFree(dead));
        EXPECT_EQ(library.channelIsActive(dead), Activity::Stopped);
        EXPECT_FALSE(library.channelSetAttribute(dead, Attribute::Volume, 0.5f));
        EXPECT_FALSE(library.channelSlideAttribute(dead, Attribute::Volume, 0.5f, 100));
        EXPECT_FALSE(library.channelGetAttribute(dead, Attribute::Frequency));
        EXPECT_FALSE(library.channelGetInfo(dead));
        EXPECT_EQ(library.channelGetPosition(dead), -1);
        EXPECT_EQ(library.channelGetLength(dead), -1);
        EXPECT_FALSE(library.channelSetPosition(dead, 0));
        EXPECT_LT(library.channelBytes2Seconds(dead, 100), 0);
        EXPECT_EQ(library.channelSeconds2Bytes(dead, 1.0), -1);
        EXPECT_EQ(library.streamGetFilePosition(dead, FilePosition::End), -1);
        EXPECT_FALSE(library.channelGetTags(dead, TagKind::Id3v2));
        EXPECT_EQ(library.channelGetData(dead, fft, kDataFft2048), -1);
        EXPECT_EQ(library.tempoCreate(dead, 0), 0u);
    }
    EXPECT_EQ(library.streamCreateFile(file("missing.mp3")), 0u);
    EXPECT_EQ(library.pluginLoad(file("t.wav")), 0u) << "no plug-in host: fails softly";
}

TEST_F(LibraryTest, PositionsCountSourceBytesAndSeeksLandExactly)
{
    // Mono at 22,050 Hz: 44,100 bytes a second of 16-bit PCM.
    ASSERT_TRUE(testing::makeAudio(path("m.wav"), "sine=f=300:r=22050:d=3", {}));
    Library library({.output = "null", .manualClock = true, .useEnvironment = false});
    const Handle stream = openTempo(library, "m.wav");
    EXPECT_EQ(library.channelGetLength(stream), 132300);
    EXPECT_DOUBLE_EQ(library.channelBytes2Seconds(stream, 132300), 3.0);
    EXPECT_EQ(library.channelSeconds2Bytes(stream, 1.5), 66150);
    EXPECT_EQ(*library.channelGetAttribute(stream, Attribute::Frequency), 22050.0f);
    const ChannelInfo info = *library.channelGetInfo(stream);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.frequency, 22050);
    EXPECT_EQ(library.channelGetPosition(stream), 0);

    ASSERT_TRUE(library.channelSetPosition(stream, 66150));
    EXPECT_EQ(library.channelGetPosition(stream), 66150);
    EXPECT_FALSE(library.channelSetPosition(stream, 200000)) << "past the end";
    ASSERT_TRUE(library.channelPlay(stream));
    EXPECT_EQ(library.channelIsActive(stream), Activity::Playing);
    run(library, 0.5);
    EXPECT_NEAR(library.channelGetPosition(stream), 88200, 2);

    ASSERT_TRUE(library.channelPause(stream));
    EXPECT_EQ(library.channelIsActive(stream), Activity::Paused);
    std::array<float, 2048> block;
    EXPECT_EQ(library.renderOutput(block.data(), 1024), 0) << "a paused stream gives nothing";
    EXPECT_NEAR(library.channelGetPosition(stream), 88200, 2);
    ASSERT_TRUE(library.channelPlay(stream));
    run(library, 1.2);
    EXPECT_EQ(library.renderOutput(block.data(), 1024), 0) << "ended";
    EXPECT_EQ(library.channelIsActive(stream), Activity::Stopped);
    EXPECT_EQ(library.channelGetPosition(stream), 132300);
    EXPECT_EQ(library.streamGetFilePosition(stream, FilePosition::End),
              QFileInfo(path("m.wav")).size());
}

TEST_F(LibraryTest, SeeksWhilePlayingAndPausedGiveTheFileSamplesFromThere)
{
    ASSERT_TRUE(testing::makeAudio(path("n.flac"), "aevalsrc=0.5*random(0)|0.5*random(1):s=44100:d=5", {"-sample_fmt", "s16"}));
    const Pcm source = testing::ffmpegDecode(path("n.flac"));
    {
        auto library = recorder();
        const Handle stream = openTempo(*library, "n.flac");
        library->channelPlay(stream);
        run(*library, 0.5);                                    // output 0 .. 0.5 s: file 0 .. 0.5 s
        ASSERT_TRUE(library->channelSetPosition(stream, library->channelSeconds2Bytes(stream, 3.0)));
        run(*library, 0.5);                                    // output 0.5 .. 1 s: file 3 .. 3.5 s
        ASSERT_TRUE(library->channelPause(stream));
        ASSERT_TRUE(library->channelSetPosition(stream, library->channelSeconds2Bytes(stream, 1.25)));
        EXPECT_EQ(library->channelGetPosition(stream), library->channelSeconds2Bytes(stream, 1.25));
        ASSERT_TRUE(library->channelPlay(stream));
        run(*library, 0.5);                                    // output 1 .. 1.5 s: file 1.25 .. 1.75 s
    }
    const Pcm out = testing::readWav(path("out.wav"));
    ASSERT_EQ(out.frames(), 66150);
    struct Piece {
        long outFrame, fileFrame;
    };
    for (const Piece& piece : {Piece{0, 0}, Piece{22050, 132300}, Piece{44100, 55125}}) {
        for (long i = 0; i < 22050; ++i) {
            ASSERT_EQ(out.samples[std::size_t(piece.outFrame + i) * 2], source.samples[std::size_t(piece.fileFrame + i) * 2])
                << "output frame " << piece.outFrame + i;
        }
    }
}

// Lengths are those of ffmpeg's decode; channel types are the published values.
struct FormatCase {
    const char* extension;
    QStringList options;
    std::uint32_t channelType;
};

class FormatTest : public LibraryTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatTest, ReportsExactLengthAndChannelType)
{
    const FormatCase c = GetParam();
    const QString name = QStringLiteral("in.") + c.extension;
    ASSERT_TRUE(testing::makeAudio(path(name), "aevalsrc=0.3*sin(2*PI*440*t)|0.3*sin(2*PI*550*t):s=44100:d=7.3",
                                   c.options));
    Library library({.output = "null", .manualClock = true, .useEnvironment = false});
    const Handle source = library.streamCreateFile(file(name));
    ASSERT_NE(source, 0u);
    EXPECT_EQ(library.channelGetInfo(source)->channelType, c.channelType);
    const Pcm decoded = testing::ffmpegDecode(path(name), true);
    const std::int64_t bytes = std::int64_t(decoded.samples.size()) * 2;
    if (c.channelType == ctype::kWma)  // the ASF header gives the length in milliseconds, padded
        EXPECT_NEAR(library.channelGetLength(source), bytes, 0.06 * 176400);
    else
        EXPECT_EQ(library.channelGetLength(source), bytes);

    // Whatever the header said, the stream stands at its length when it has ended.
    const Handle stream = library.tempoCreate(source, kFxFreeSource);
    library.channelPlay(stream);
    run(library, 8.0);
    EXPECT_EQ(library.channelIsActive(stream), Activity::Stopped);
    EXPECT_EQ(library.channelGetPosition(stream), library.channelGetLength(stream));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, FormatTest,
    ::testing::Values(FormatCase{"mp3", {}, ctype::kMp3}, FormatCase{"mp2", {}, ctype::kMp2},
                      FormatCase{"ogg", {}, ctype::kVorbis}, FormatCase{"flac", {}, ctype::kFlac},
                      FormatCase{"wav", {}, ctype::kWavePcm}, FormatCase{"aiff", {}, ctype::kAiff},
                      FormatCase{"wma", {}, ctype::kWma}),
    [](const auto& info) { return std::string(info.param.extension); });

TEST_F(LibraryTest, TagBlocksOfTheirKindsOnly)
{
    const QStringList title{"-metadata", "title=Zhongwen 中文", "-metadata", "artist=Someone"};
    ASSERT_TRUE(testing::makeAudio(path("t.mp3"), "sine=d=1", title + QStringList{"-id3v2_version", "3"}));
    ASSERT_TRUE(testing::makeAudio(path("t.ogg"), "sine=d=1", title));
    ASSERT_TRUE(testing::makeAudio(path("t.wma"), "sine=d=1", title));
    Library library({.output = "null", .manualClock = true, .useEnvironment = false});
    const Handle mp3 = library.streamCreateFile(file("t.mp3"));
    const Handle ogg = library.streamCreateFile(file("t.ogg"));
    const Handle wma = library.streamCreateFile(file("t.wma"));

    const auto id3 = library.channelGetTags(mp3, TagKind::Id3v2);
    ASSERT_TRUE(id3);
    EXPECT_EQ(id3->substr(0, 4), std::string("ID3\x03", 4));
    EXPECT_NE(id3->find("TPE1"), std::string::npos);
    EXPECT_NE(id3->find("Someone"), std::string::npos);

    const auto comments = library.channelGetTags(ogg, TagKind::OggComments);
    ASSERT_TRUE(comments);
    EXPECT_NE(comments->find(std::string("title=Zhongwen 中文\0", 22)), std::string::npos) << *comments;
    EXPECT_EQ(comments->substr(comments->size() - 2), std::string("\0\0", 2));

    const auto asf = library.channelGetTags(wma, TagKind::WmaTags);
    ASSERT_TRUE(asf);
    EXPECT_NE(asf->find("Zhongwen 中文"), std::string::npos);

    EXPECT_FALSE(library.channelGetTags(ogg, TagKind::Id3v2));
    EXPECT_FALSE(library.channelGetTags(mp3, TagKind::OggComments));
    EXPECT_FALSE(library.channelGetTags(mp3, TagKind::WmaTags));
    for (TagKind network : {TagKind::HttpHeaders, TagKind::IcyHeaders, TagKind::StreamTitle})
        EXPECT_FALSE(library.channelGetTags(mp3, network));
}

TEST_F(LibraryTest, SpectrumShowsTheToneBeingHeard)
{
    // 64 × 44100 / 2048 Hz sits on bin 64; half scale reads 0.5.
    ASSERT_TRUE(testing::makeAudio(path("bin.wav"), "aevalsrc=0.5*sin(2*PI*1378.125*t)|0.5*sin(2*PI*1378.125*t):s=44100:d=2", {}));
    Library library({.output = "null", .manualClock = true, .useEnvironment = false});
    const Handle stream = openTempo(library, "bin.wav");
    library.channelPlay(stream);
    run(library, 0.5);
    float fft[kFftBins];
    ASSERT_EQ(library.channelGetData(stream, fft, kDataFft2048), kFftBins);
    EXPECT_NEAR(fft[64], 0.5f, 0.01f);
    EXPECT_LT(fft[32], 0.01f);
    EXPECT_LT(fft[200], 0.01f);
    library.channelSetAttribute(stream, Attribute::Volume, 0.5f);
    run(library, 0.1);
    ASSERT_EQ(library.channelGetData(stream, fft, kDataFft2048), kFftBins);
    EXPECT_NEAR(fft[64], 0.25f, 0.01f) << "what is heard, after the volume";
    EXPECT_EQ(library.channelGetData(stream, fft, 0x80000003), -1) << "only the 2048-point FFT";
}

TEST_F(LibraryTest, TempoChangeWhilePlayingIsSeamlessBothWays)
{
    // A tone with an offset, so that the end of the audio shows in the recording.
    ASSERT_TRUE(testing::makeAudio(path("s.wav"), "aevalsrc=0.3*sin(2*PI*440*t)+0.05|0.3*sin(2*PI*440*t)+0.05:s=44100:d=10", {}));
    {
        auto library = recorder();
        const Handle stream = openTempo(*library, "s.wav");
        library->channelPlay(stream);
        run(*library, 1.0);
        library->channelSetAttribute(stream, Attribute::Tempo, 25.0f);
        run(*library, 2.0);
        library->channelSetAttribute(stream, Attribute::Tempo, 0.0f);
        run(*library, 8.0);
        EXPECT_EQ(library->channelIsActive(stream), Activity::Stopped);
    }
    const Pcm out = testing::readWav(path("out.wav"));
    const auto left = testing::channel(out, 0);
    long end = long(left.size());
    while (end > 0 && left[end - 1] == 0.0f)
        --end;
    // 2 s of output played 2.5 s of the file.
    EXPECT_NEAR(end / 44100.0, 9.5, 0.1);
    float maxStep = 0;
    for (long i = 1; i < end; ++i)
        maxStep = std::max(maxStep, std::abs(left[i] - left[i - 1]));
    EXPECT_LT(maxStep, float(0.3 * 2 * M_PI * 440 / 44100 * 1.3)) << "a click at a change of tempo";
    // Back at neutral the stage is bypassed again: the last 2 s are the file's own samples.
    const Pcm source = testing::ffmpegDecode(path("s.wav"));
    ASSERT_GT(end, 88200);
    for (long i = 1; i <= 88200; ++i) {
        const std::size_t o = std::size_t(end - i) * 2, s = std::size_t(source.frames() - i) * 2;
        ASSERT_EQ(out.samples[o], source.samples[s]) << i << " frames before the end";
        ASSERT_EQ(out.samples[o + 1], source.samples[s + 1]) << i << " frames before the end";
    }
}

TEST_F(LibraryTest, NullSinkPlaysInRealTime)
{
    ASSERT_TRUE(testing::makeAudio(path("short.wav"), "sine=f=440:r=44100:d=1", {"-ac", "2"}));
    Library library({.output = "null", .useEnvironment = false});
    EXPECT_EQ(library.outputName(), "null");
    const Handle stream = openTempo(library, "short.wav");
    ASSERT_TRUE(library.channelPlay(stream));
    const auto started = std::chrono::steady_clock::now();
    // Seen part-way through: playing, with some but not all of the file heard. The wait
    // ends at the first sign of progress; a loaded machine only makes it later.
    std::int64_t position = 0;
    while ((position = library.channelGetPosition(stream)) == 0
           && std::chrono::steady_clock::now() - started < std::chrono::seconds(20))
        QThread::msleep(5);
    EXPECT_GT(position, 0);
    EXPECT_LT(position, library.channelGetLength(stream));
    while (library.channelIsActive(stream) != Activity::Stopped
           && std::chrono::steady_clock::now() - started < std::chrono::seconds(20))
        QThread::msleep(20);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_GE(took, 0.9) << "paced like a device, not faster";
    EXPECT_EQ(library.channelGetPosition(stream), library.channelGetLength(stream));
}

TEST_F(LibraryTest, DeviceThatCannotOpenFallsBackToNull)
{
    const QByteArray saved = qgetenv("SDL_AUDIODRIVER");
    qputenv("SDL_AUDIODRIVER", "no-such-driver");
    {
        Library library({.output = "sdl", .useEnvironment = false});
        EXPECT_TRUE(library.ready());
        EXPECT_EQ(library.outputName(), "null");
    }
    if (saved.isEmpty())
        qunsetenv("SDL_AUDIODRIVER");
    else
        qputenv("SDL_AUDIODRIVER", saved);
    Library fromEnvironment({.output = "sdl"});  // the tests run with SONELLE_AUDIO_OUT=null
    EXPECT_EQ(fromEnvironment.outputName(), "null");
}

}  // namespace
}  // namespace sonelle::audio
