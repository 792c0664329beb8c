#include "player_rig.h"
#include "support/sanitizers.h"

#include "audio/decoder.h"
#include "core/app_title.h"
#include "core/ini_file.h"
#include "core/settings_store.h"
#include "engine/player.h"
#include "engine/now_playing.h"
#include "engine/stream_queries.h"
#include "tags/display_titles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <climits>
#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

using namespace sonelle;
using namespace sonelle::engine;
using namespace sonelle::testing;

namespace {

constexpr long kRate = audio::kOutputRate;

long at(double seconds) { return long(std::lround(seconds * kRate)); }

// The audio files every test plays, made once.
class PlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        ASSERT_TRUE(makeToneWav(file("a.wav"), 440, 3.4));
        ASSERT_TRUE(makeToneWav(file("b.wav"), 880, 3.4));
        ASSERT_TRUE(makeToneWav(file("c.wav"), 1320, 3.4));
        ASSERT_TRUE(makeToneWav(file("long.wav"), 440, 8));
        QFile bad(file("bad.mp3"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write(QByteArray(4096, 'x'));
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    static QString file(const QString& name) { return s_dir->filePath(name); }

    // A copy of one of the files as "song.wav" in `dir` with `lyrics` beside it as
    // "song.lrc"; empty when either cannot be written.
    static QString songWithLyrics(const QTemporaryDir& dir, const QString& source, const QByteArray& lyrics)
    {
        const QString song = dir.filePath(QStringLiteral("song.wav"));
        QFile lrc(dir.filePath(QStringLiteral("song.lrc")));
        if (!QFile::copy(file(source), song) || !lrc.open(QIODevice::WriteOnly) || lrc.write(lyrics) != lyrics.size())
            return {};
        return song;
    }

    static PlayerSettings settings(int loopIndex = kLoopDown)
    {
        PlayerSettings s;
        s.SavedVolume = 100;
        s.LoopIndex = loopIndex;
        return s;
    }

    static QTemporaryDir* s_dir;
};
QTemporaryDir* PlayerTest::s_dir = nullptr;

TEST_F(PlayerTest, Mp3StatusSuffixFromItsSizeAndLength)
{
    const QString mp3 = file("four.mp3");
    ASSERT_TRUE(makeLavfiAudio(mp3, QStringLiteral("sine=frequency=440:duration=240:sample_rate=44100"),
                               {QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-b:a"), QStringLiteral("128k")}));
    ASSERT_TRUE(QFile::resize(mp3, 4'000'000));
    PlayerRig rig(settings());
    rig.addRow(mp3);
    rig.playRow(0);
    rig.render(1000);  // the fade-in
    ASSERT_NE(rig.player->state().Channel, 0u);
    EXPECT_EQ(rig.player->StatusSuffix(), QStringLiteral(" / 4:00 | MP3 | 立體聲 | 44100 Hz | 133 kbps"));
    EXPECT_EQ(rig.player->positionMinimum(), 0);
    EXPECT_EQ(rig.player->positionMaximum(), 240);
    EXPECT_TRUE(rig.player->positionEnabled());
    EXPECT_FALSE(rig.player->playShown());
    EXPECT_TRUE(rig.player->clockRunning());
    EXPECT_EQ(rig.player->CurrentTitle(), QStringLiteral("four"));
}

TEST_F(PlayerTest, CueSegmentSeeksCountsFromItsStartAndEndsAtItsEnd)
{
    const QString mp3 = file("cue.mp3");
    ASSERT_TRUE(makeLavfiAudio(mp3, QStringLiteral("sine=frequency=440:duration=310:sample_rate=8000"),
                               {QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-b:a"), QStringLiteral("8k")}));
    PlayerRig rig(settings(kLoopOff));
    rig.addRow(mp3, 125, 300);
    rig.playRow(0);
    rig.render(1000);  // the fade-in
    const audio::Handle channel = rig.player->state().Channel;
    ASSERT_NE(channel, 0u);
    EXPECT_TRUE(rig.player->StatusSuffix().startsWith(QStringLiteral(" / 2:55 | MP3 | 單音 | 8000 Hz | ")))
        << rig.player->StatusSuffix().toStdString();
    EXPECT_EQ(rig.player->positionMinimum(), 125);
    EXPECT_EQ(rig.player->positionMaximum(), 300);
    // The cross-fade wait played one second from 2:05.
    EXPECT_NEAR(PositionSeconds(*rig.library, channel), 126.0, 0.05);

    rig.clock(1);
    EXPECT_EQ(rig.player->positionValue(), 127);
    EXPECT_EQ(rig.player->statusText(), QStringLiteral("0:02") + rig.player->StatusSuffix());

    rig.player->SeekTo(298);
    rig.clock(1);
    EXPECT_EQ(rig.player->statusText(), QStringLiteral("2:54") + rig.player->StatusSuffix());
    rig.clock(1);  // the rounded position reaches 300: with mode 1 the player stops
    EXPECT_EQ(rig.player->statusText(), QStringLiteral("已停止 ..."));
    EXPECT_FALSE(rig.player->clockRunning());
    EXPECT_TRUE(rig.player->playShown());
    EXPECT_EQ(rig.player->state().Channel, 0u);
}

struct ModeCase {
    int loopIndex;
    int expectedRow;  // -1: stopped; -2: any row
};

class PlayModes : public PlayerTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(PlayModes, EndOfTrack)
{
    const ModeCase c = GetParam();
    PlayerRig rig(settings(c.loopIndex));
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        rig.addRow(file(QString::fromLatin1(name)));
    rig.playRow(0);
    rig.render(1000);  // the fade-in
    const audio::Handle first = rig.player->state().Channel;
    ASSERT_NE(first, 0u);
    rig.clock(1);
    EXPECT_EQ(rig.player->state().Channel, first);  // 2 s of 3.4: not at the end yet
    rig.clock(1);                                    // 3 s rounds to the end of the range
    if (c.expectedRow == -1) {
        EXPECT_EQ(rig.player->statusText(), QStringLiteral("已停止 ..."));
        EXPECT_TRUE(rig.player->playShown());
        EXPECT_FALSE(rig.player->clockRunning());
        return;
    }
    EXPECT_NE(rig.player->state().Channel, first);
    EXPECT_EQ(rig.player->state().PreviousChannel, first);
    rig.render(1000);  // the cross-fade
    EXPECT_EQ(rig.library->channelGetLength(first), -1);  // freed
    EXPECT_EQ(rig.library->channelIsActive(rig.player->state().Channel), audio::Activity::Playing);
    EXPECT_TRUE(rig.player->clockRunning());
    if (c.expectedRow >= 0)
        EXPECT_EQ(rig.playlist.playing(), c.expectedRow);
    else
        EXPECT_EQ(rig.playlist.selectedRows().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Player, PlayModes,
                         ::testing::Values(ModeCase{kLoopOff, -1}, ModeCase{kRepeatOne, 0}, ModeCase{kLoopUp, 2},
                                           ModeCase{kLoopDown, 1}, ModeCase{kShuffle, -2}),
                         [](const auto& info) { return "LoopIndex" + std::to_string(info.param.loopIndex); });

TEST_F(PlayerTest, EmptyActivePlaylistStopsAtTheEndWhateverTheMode)
{
    PlayerRig rig(settings(kLoopDown));
    PlaylistModel folder;
    folder.AddFile(clsItem{file("a.wav"), "a", {}, {}, {}, {}, 0, 0, 0, 0, 0, 0, 0});
    folder.AddFile(clsItem{file("b.wav"), "b", {}, {}, {}, {}, 0, 0, 0, 0, 0, 0, 0});
    rig.player->setFolderList(&folder);
    rig.player->setModeTab(ModeTab::Folder);
    folder.setPlaying(0);
    rig.command(Command::Play);
    ASSERT_NE(rig.player->state().Channel, 0u);
    EXPECT_EQ(rig.player->CurrentTitle(), QStringLiteral("a"));
    rig.clock(3);
    EXPECT_EQ(rig.player->statusText(), QStringLiteral("已停止 ..."));
}

TEST_F(PlayerTest, FolderModeStepsAndStopsOnAMissingFile)
{
    PlayerRig rig(settings(kLoopDown));
    rig.addRow(file("c.wav"));  // the active playlist has rows
    PlaylistModel folder;
    folder.AddFile(clsItem{file("a.wav"), "a", {}, {}, {}, {}, 0, 0, 0, 0, 0, 0, 0});
    folder.AddFile(clsItem{file("b.wav"), "b", {}, {}, {}, {}, 0, 0, 0, 0, 0, 0, 0});
    folder.AddFile(clsItem{file("gone.wav"), "gone", {}, {}, {}, {}, 0, 0, 0, 0, 0, 0, 0});
    rig.player->setFolderList(&folder);
    rig.player->setModeTab(ModeTab::Folder);
    QSignalSpy lastSong(rig.player.get(), &Player::lastSongChanged);
    folder.setPlaying(0);
    rig.command(Command::Next);
    EXPECT_EQ(folder.playing(), 1);
    EXPECT_EQ(lastSong.takeLast().at(0).toInt(), 1);
    ASSERT_NE(rig.player->state().Channel, 0u);
    rig.clock(3);  // end of b: next is the missing file, which stops playback
    EXPECT_EQ(rig.player->statusText(), QStringLiteral("已停止 ..."));
    EXPECT_EQ(rig.player->state().Channel, 0u);
}

TEST_F(PlayerTest, CrossFadeBetweenTracksInTheRecording)
{
    PlayerRig rig(settings(kLoopDown));
    rig.addRow(file("a.wav"));
    rig.addRow(file("b.wav"));
    rig.playRow(0);
    rig.render(1000);  // the fade-in
    // a ends at the tick of 3 s, b (opened at 3 s) at the tick of 6 s, then a plays again.
    rig.clock(7);
    ASSERT_GE(rig.frames(), at(8));

    const auto level = [&](double from, double to, double frequency) {
        return toneLevel(rig.left(at(from), at(to) - at(from)), frequency);
    };
    const double full = level(1.5, 2.5, 440);
    ASSERT_GT(full, 0.05);
    EXPECT_LT(level(1.5, 2.5, 880), 0.01 * full);
    // a fades in over the first second.
    EXPECT_LT(level(0.0, 0.1, 440), 0.15 * full);
    // The cross-fade: b rises over a second while a fades out for what is left of it.
    EXPECT_GT(level(3.1, 3.3, 440), 0.3 * full);
    EXPECT_GT(level(3.1, 3.3, 880), 0.05 * full);
    EXPECT_LT(level(3.1, 3.3, 440), 0.95 * full);
    EXPECT_LT(level(3.0, 3.1, 880), level(3.5, 3.6, 880));
    EXPECT_LT(level(3.5, 3.6, 880), level(3.85, 3.95, 880));
    EXPECT_LT(level(3.5, 3.9, 440), 0.01 * full);  // a ran out at 3.4 s
    // Then b alone at full level, then a again.
    EXPECT_NEAR(level(4.2, 5.8, 880), full, 0.05 * full);
    EXPECT_LT(level(4.2, 5.8, 440), 0.01 * full);
    EXPECT_NEAR(level(7.2, 8.0, 440), full, 0.05 * full);
    EXPECT_EQ(rig.playlist.playing(), 0);
}

// The largest step between neighbouring samples of the left channel in a block.
float largestStep(const PlayerRig& rig, long from, long count)
{
    const std::vector<float> s = rig.left(from, count);
    float step = 0;
    for (std::size_t i = 1; i < s.size(); ++i)
        step = std::max(step, std::abs(s[i] - s[i - 1]));
    return step;
}

// A 500 ms fade from full level starting at `start` seconds (still sounding halfway,
// nearly silent at its end), then `silence` seconds of silence.
void expectFadeOut(const PlayerRig& rig, double start, double silence)
{
    const float full = rig.peak(at(start - 0.5), at(0.5));
    ASSERT_GT(full, 0.05f);
    EXPECT_GT(rig.peak(at(start + 0.2), at(0.05)), 0.3f * full);
    EXPECT_LT(rig.peak(at(start + 0.45), at(0.05)), 0.15f * full);
    EXPECT_LT(rig.peak(at(start + 0.5), at(silence)), 1e-4f);
}

TEST_F(PlayerTest, PauseAndResumeRampWithoutLosingAudio)
{
    PlayerRig rig(settings());
    rig.addRow(file("long.wav"));
    rig.playRow(0);
    rig.render(1000);  // the fade-in
    rig.clock(1);
    const audio::Handle channel = rig.player->state().Channel;
    EXPECT_NEAR(PositionSeconds(*rig.library, channel), 2.0, 0.01);

    rig.player->PausePlayback();
    rig.render(500);  // the ramp
    EXPECT_TRUE(rig.player->Paused());
    EXPECT_TRUE(rig.player->playShown());
    EXPECT_FALSE(rig.player->clockRunning());
    EXPECT_NEAR(PositionSeconds(*rig.library, channel), 2.5, 0.01);
    rig.render(1000);
    EXPECT_NEAR(PositionSeconds(*rig.library, channel), 2.5, 0.01);

    rig.player->PlayOrResume();
    EXPECT_FALSE(rig.player->Paused());
    EXPECT_FALSE(rig.player->playShown());
    EXPECT_TRUE(rig.player->clockRunning());
    rig.render(1000);
    EXPECT_NEAR(PositionSeconds(*rig.library, channel), 3.5, 0.01);

    const float full = rig.peak(at(1.5), at(0.5));
    EXPECT_GT(full, 0.05f);
    expectFadeOut(rig, 2.0, 1.0);
    // Up over 800 ms.
    EXPECT_LT(rig.peak(at(3.5), at(0.05)), 0.1f * full);
    EXPECT_GT(rig.peak(at(3.85), at(0.05)), 0.3f * full);
    EXPECT_LT(rig.peak(at(3.85), at(0.05)), 0.8f * full);
    EXPECT_GT(rig.peak(at(4.35), at(0.1)), 0.97f * full);
    // No click anywhere: a 440 Hz sine never steps further than its own slope.
    const float slope = full * float(2 * M_PI * 440 / kRate);
    EXPECT_LT(largestStep(rig, at(1.0), at(3.5)), 1.3f * slope);
}

TEST_F(PlayerTest, StopWithFadeRampsDownAndResetsTheDisplay)
{
    PlayerRig rig(settings());
    rig.addRow(file("long.wav"));
    rig.playRow(0);
    rig.render(1000);  // the fade-in
    rig.clock(1);
    QSignalSpy caption(rig.player.get(), &Player::captionChanged);
    QSignalSpy lyrics(rig.player.get(), &Player::lyricsShownChanged);
    rig.player->StopPlayback(true);
    rig.render(500);

    expectFadeOut(rig, 2.0, 0.5);
    EXPECT_EQ(rig.player->state().Channel, 0u);
    EXPECT_EQ(rig.player->statusText(), QStringLiteral("已停止 ..."));
    EXPECT_EQ(caption.takeLast().at(0).toString(), QString::fromUtf8(kAppTitle));
    EXPECT_FALSE(lyrics.takeLast().at(0).toBool());
    EXPECT_FALSE(rig.player->positionEnabled());
    EXPECT_TRUE(rig.player->playShown());
    EXPECT_TRUE(rig.player->CurrentTitle().isEmpty());
    // Pause with nothing playing does nothing.
    rig.player->PausePlayback();
    EXPECT_FALSE(rig.player->Paused());
}

TEST_F(PlayerTest, MissingOrUndecodableFileLeavesThePreviousStreamPlaying)
{
    PlayerRig rig(settings());
    rig.addRow(file("long.wav"));
    rig.addRow(file("missing.wav"));
    rig.addRow(file("bad.mp3"));
    rig.playRow(0);
    rig.render(1000);  // the fade-in
    const audio::Handle channel = rig.player->state().Channel;
    const QString suffix = rig.player->StatusSuffix();
    for (int row : {1, 2}) {
        rig.playRow(row);
        EXPECT_EQ(rig.player->state().Channel, channel) << row;
        EXPECT_EQ(rig.player->StatusSuffix(), suffix) << row;
        EXPECT_TRUE(rig.player->clockRunning()) << row;
        rig.render(200);
        EXPECT_EQ(rig.library->channelIsActive(channel), audio::Activity::Playing) << row;
    }
    EXPECT_GT(rig.peak(rig.frames() - at(0.2), at(0.2)), 0.05f);
}

TEST_F(PlayerTest, VolumeStepsAreStoredAndMuteHoldsTheSoundAtZero)
{
    QTemporaryDir dir;
    const QString settingsFile = dir.filePath(QStringLiteral("Setting.ini"));
    SettingsStore store(settingsFile);
    PlayerSettings s = settings();
    s.store = &store;
    PlayerRig rig(s);
    const auto stored = [&](const char* key) { return store.number(QStringLiteral("Setting"), QLatin1String(key)); };
    const struct { int volume, step, stored; } cases[] = {
        {0, 1, 0}, {1, 2, 1}, {10, 2, 10}, {11, 3, 11}, {50, 6, 50}, {91, 11, 91}, {100, 11, 100}, {150, 11, 100}, {-4, 1, 0}};
    for (const auto& c : cases) {
        rig.player->SetVolume(c.volume);
        EXPECT_EQ(rig.player->VolumeStep(), c.step) << c.volume;
        EXPECT_EQ(rig.player->SavedVolume(), c.stored) << c.volume;
        EXPECT_EQ(stored("SavedVolume"), c.stored);
    }
    rig.player->setLoopIndex(3);
    EXPECT_EQ(stored("LoopIndex"), 3);

    rig.player->SetVolume(100);
    rig.addRow(file("long.wav"));
    rig.playRow(0);
    rig.render(1000);  // the fade-in
    const audio::Handle channel = rig.player->state().Channel;
    const auto volume = [&] { return *rig.library->channelGetAttribute(channel, audio::Attribute::Volume); };
    EXPECT_FLOAT_EQ(volume(), 1.0f);
    rig.player->SetMute(MuteButton::Mute);
    rig.player->SetVolume(60);
    rig.render(900);
    EXPECT_FLOAT_EQ(volume(), 0.0f);
    EXPECT_EQ(stored("SavedVolume"), 60);
    rig.player->SetMute(MuteButton::Unmute);
    rig.render(400);
    EXPECT_NEAR(volume(), 0.3f, 0.02f);
    rig.render(500);
    EXPECT_FLOAT_EQ(volume(), 0.6f);

    // None of that has been written yet: the store writes a second after the first change.
    EXPECT_EQ(store.writeCount(), 0);
    store.flush();
    EXPECT_EQ(ReadIniNumber(QStringLiteral("Setting"), QStringLiteral("SavedVolume"), settingsFile), 60);
}

TEST_F(PlayerTest, DraggingTheVolumeWritesTheSettingsFileAFewTimes)
{
    QTemporaryDir dir;
    const QString settingsFile = dir.filePath(QStringLiteral("Setting.ini"));
    {
        SettingsStore store(settingsFile);
        PlayerSettings s = settings();
        s.store = &store;
        PlayerRig rig(s);
        // A drag through 100 steps over about two seconds of the window's event loop.
        QEventLoop loop;
        int step = 0;
        QTimer drag;
        QObject::connect(&drag, &QTimer::timeout, [&] {
            rig.player->SetVolume(++step);
            if (step == 100)
                loop.quit();
        });
        drag.start(20);
        loop.exec();
        EXPECT_LE(store.writeCount(), 5);
        EXPECT_EQ(store.number(QStringLiteral("Setting"), QStringLiteral("SavedVolume")), 100);
    }  // quitting flushes
    EXPECT_EQ(ReadIniNumber(QStringLiteral("Setting"), QStringLiteral("SavedVolume"), settingsFile), 100);
}

// A live source with the header block of an internet radio: a sine without an end.
class RadioSource : public audio::Decoder {
public:
    explicit RadioSource(std::map<audio::TagKind, std::string> tags) : m_tags(std::move(tags)) {}
    Format format() const override { return {44100, 2}; }
    std::uint32_t channelType() const override { return audio::ctype::kMp3; }
    long read(float* out, long frames) override
    {
        for (long i = 0; i < frames; ++i, ++m_frame)
            out[2 * i] = out[2 * i + 1] = 0.1f * float(std::sin(2 * M_PI * 660 * double(m_frame) / 44100));
        return frames;
    }
    bool seek(std::int64_t) override { return false; }
    std::int64_t lengthFrames() const override { return -1; }
    std::optional<std::string> tags(audio::TagKind kind) const override
    {
        const auto it = m_tags.find(kind);
        return it == m_tags.end() ? std::nullopt : std::optional<std::string>(it->second);
    }

private:
    std::map<audio::TagKind, std::string> m_tags;
    std::int64_t m_frame = 0;
};

TEST_F(PlayerTest, StreamRowsOpenThroughTheAddressOpener)
{
    PlayerRig rig(settings());
    std::map<audio::TagKind, std::string> tags;
    QStringList opened;
    PlayerHooks hooks;
    hooks.openUrl = [&](const QString& address, const std::atomic<bool>&) -> std::unique_ptr<audio::Decoder> {
        opened << address;
        return std::make_unique<RadioSource>(tags);
    };
    rig.player->setHooks(hooks);
    rig.addRow(QStringLiteral("HTTPS://radio.example/live"));
    rig.addRow(file("long.wav"));

    const std::string icy("icy-name: Radio Uno\0icy-br: 128\0content-type: audio/mpeg\0\0", 58);
    tags[audio::TagKind::IcyHeaders] = icy;
    rig.playRow(0);
    rig.render(1000);  // the fade-in
    ASSERT_EQ(opened, QStringList{QStringLiteral("HTTPS://radio.example/live")});
    const audio::Handle stream = rig.player->state().Channel;
    ASSERT_NE(stream, 0u);
    EXPECT_TRUE(rig.player->IsStream());
    EXPECT_EQ(rig.player->StatusSuffix(), QStringLiteral(" | MP3 | 立體聲 | 44100 Hz | 128kbps"));
    EXPECT_EQ(rig.playlist.Songs().Title(0), QStringLiteral("Radio Uno"));
    EXPECT_FALSE(rig.player->positionEnabled());
    rig.clock(1);
    EXPECT_EQ(rig.player->statusText(), QStringLiteral("0:02") + rig.player->StatusSuffix());

    // A stream with neither a header block nor WMA tags is not started.
    tags.clear();
    rig.playRow(0);
    rig.render(1000);  // the fade-in
    EXPECT_EQ(rig.player->state().Channel, stream);
    rig.render(200);
    EXPECT_EQ(rig.library->channelIsActive(stream), audio::Activity::Playing);

    // WMA tags.
    tags[audio::TagKind::WmaTags] = std::string("Bitrate=64000\0WMFSDKVersion=9.0\0\0", 33);
    rig.playRow(0);
    rig.render(1000);  // the fade-in
    EXPECT_NE(rig.player->state().Channel, stream);
    EXPECT_EQ(rig.player->StatusSuffix(), QStringLiteral("MP3|9.0|立體聲 44100Hz 64 kbps"));
}

int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

long residentKb()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
    }
    return 0;
}

TEST_F(PlayerTest, ManyTrackChangesLeaveNothingBehind)
{
    PlayerRig rig(settings(kShuffle));
    rig.record = false;
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        rig.addRow(file(QString::fromLatin1(name)));
    rig.playRow(0);
    rig.render(1000);  // the fade-in
    for (int i = 0; i < 50; ++i)
        rig.command(Command::Random);
    const int threads = threadCount();
    const long rss = residentKb();
    for (int i = 0; i < 1000; ++i)
        rig.command(Command::Random);
    EXPECT_EQ(threadCount(), threads);
    if (kResidentSizeIsMeaningful) {
        EXPECT_LT(residentKb() - rss, 5 * 1024);
    }
    rig.render(1100);  // the last cross-fade ends
    // Only the playing stream is left: every handle before it is freed.
    const audio::Handle last = rig.player->state().Channel;
    int alive = 0;
    for (audio::Handle h = 1; h < last; ++h)
        alive += rig.library->channelGetLength(h) >= 0;
    EXPECT_EQ(alive, 1);  // the source of the playing stream
}

}  // namespace

namespace {

class RecordingNotice : public NowPlayingNotice {
public:
    void SendNowPlaying(const QString& show, const QString& format, const QString& title) override
    {
        sent << show + u'|' + format + u'|' + title;
    }
    QStringList sent;
};

TEST_F(PlayerTest, HooksTitlesLyricsAndNotices)
{
    QTemporaryDir dir;
    const QString song = songWithLyrics(dir, QStringLiteral("long.wav"), "[00:01.00]first line\n[00:03.00]second line\n");
    ASSERT_FALSE(song.isEmpty());

    PlayerSettings s = settings();
    s.Lyric = 1;
    s.SetMSN = 1;
    PlayerRig rig(s);
    std::vector<audio::Handle> effects;
    PlayerHooks hooks;
    hooks.setFx = [&](audio::Handle channel) { effects.push_back(channel); };
    rig.player->setHooks(hooks);
    DisplayTitles titles;
    rig.player->setDisplayTitles(&titles);
    RecordingNotice notice;
    rig.player->setNowPlaying(&notice);
    QSignalSpy lyrics(rig.player.get(), &Player::lyricsShownChanged);
    QSignalSpy clock(rig.player.get(), &Player::clockTicked);

    rig.playlist.AddFile(song, QStringLiteral("Title"), QStringLiteral("Artist"), {}, {}, {}, 8, 1, 0, 0, 0, 0, 0);
    rig.playRow(0);
    rig.render(1000);  // the fade-in
    ASSERT_EQ(effects, std::vector<audio::Handle>{rig.player->state().Channel});
    EXPECT_TRUE(rig.player->LyricsShown());
    EXPECT_TRUE(lyrics.takeLast().at(0).toBool());
    EXPECT_EQ(rig.player->LyricLines().ListCount(), 2);
    EXPECT_EQ(rig.player->CurrentTitle(), titles.CurrentTitle());
    EXPECT_FALSE(rig.player->CurrentTitle().isEmpty());

    rig.clock(1);
    ASSERT_EQ(clock.size(), 1);
    EXPECT_NEAR(clock.takeFirst().at(0).toDouble(), 2.0, 0.01);
    EXPECT_EQ(notice.sent, QStringList{QStringLiteral("1|{1}{0}|") + titles.CurrentTitle()});
    rig.player->StopPlayback(true);
    EXPECT_EQ(notice.sent.last(), QStringLiteral("0|{0} - {1}|"));
    EXPECT_FALSE(rig.player->LyricsShown());
}

TEST_F(PlayerTest, StreamTitleIsRefreshedEveryTick)
{
    PlayerRig rig(settings());
    std::map<audio::TagKind, std::string> tags{
        {audio::TagKind::IcyHeaders, std::string("icy-br: 96\0\0", 12)},
        {audio::TagKind::StreamTitle, std::string("StreamTitle='Band - Tune';")}};
    PlayerHooks hooks;
    hooks.openUrl = [&](const QString&, const std::atomic<bool>&) -> std::unique_ptr<audio::Decoder> {
        return std::make_unique<RadioSource>(tags);
    };
    rig.player->setHooks(hooks);
    DisplayTitles titles;
    rig.player->setDisplayTitles(&titles);
    rig.addRow(QStringLiteral("http://radio.example/live"));
    rig.playRow(0);
    rig.render(1000);  // the fade-in
    ASSERT_TRUE(rig.player->IsStream());
    rig.clock(1);
    EXPECT_EQ(rig.player->CurrentTitle(), QStringLiteral("Band - Tune"));
}

TEST_F(PlayerTest, AnOpenDuringTheCrossFadeFreesEveryFadedStream)
{
    PlayerRig rig(settings(kLoopDown));
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        rig.addRow(file(QString::fromLatin1(name)));
    rig.playRow(0);
    rig.render(1000);  // the fade-in
    const audio::Handle first = rig.player->state().Channel;
    rig.render(1000);
    // A command arrives in the middle of the next cross-fade: b is replaced by c while b
    // is still fading in and a fading out.
    rig.command(Command::Next);
    rig.render(500);
    rig.command(Command::Next);
    EXPECT_EQ(rig.playlist.playing(), 2);
    rig.render(1000);
    const audio::Handle last = rig.player->state().Channel;
    EXPECT_EQ(rig.library->channelIsActive(last), audio::Activity::Playing);
    int alive = 0;
    for (audio::Handle h = first; h < last; ++h)
        alive += rig.library->channelGetLength(h) >= 0;
    EXPECT_EQ(alive, 1);  // only the source of c
}

}  // namespace

namespace {

TEST_F(PlayerTest, HiddenWindowDrawsNothingButTheClockStillEndsTracks)
{
    PlayerRig rig(settings(kLoopDown));
    rig.addRow(file("a.wav"));
    rig.addRow(file("b.wav"));
    rig.player->setWindowVisible(false);
    QSignalSpy status(rig.player.get(), &Player::statusChanged);
    rig.playRow(0);
    rig.render(1000);  // the fade-in
    rig.clock(2);
    EXPECT_EQ(rig.playlist.playing(), 1);
    EXPECT_EQ(status.size(), 0);
    rig.player->setWindowVisible(true);
    rig.clock(1);
    EXPECT_EQ(rig.player->statusText(), QStringLiteral("0:01") + rig.player->StatusSuffix());
}

}  // namespace

namespace {

// Handles below `last` that still exist (a stream or a source).
int aliveBelow(const PlayerRig& rig, audio::Handle last)
{
    int alive = 0;
    for (audio::Handle h = 1; h < last; ++h)
        alive += rig.library->channelGetLength(h) >= 0;
    return alive;
}

TEST_F(PlayerTest, CommandsDuringFadesAreTakenInADefinedWay)
{
    PlayerRig rig(settings(kLoopDown));
    for (const char* name : {"long.wav", "a.wav", "b.wav"})
        rig.addRow(file(QString::fromLatin1(name)));
    rig.playRow(0);
    rig.render(1000);
    const audio::Handle channel = rig.player->state().Channel;

    // Play in the middle of the pause fade: the pause never lands and the sound comes back.
    rig.player->PausePlayback();
    rig.render(250);
    rig.player->PlayOrResume();
    EXPECT_FALSE(rig.player->Paused());
    EXPECT_FALSE(rig.player->playShown());
    EXPECT_TRUE(rig.player->clockRunning());
    rig.render(1000);
    EXPECT_EQ(rig.library->channelIsActive(channel), audio::Activity::Playing);
    EXPECT_GT(rig.peak(rig.frames() - at(0.1), at(0.1)), 0.05f);

    // Pause twice in a row, then play after the fade: resumed where it paused.
    rig.player->PausePlayback();
    rig.render(100);
    rig.player->PausePlayback();
    rig.render(600);
    EXPECT_EQ(rig.library->channelIsActive(channel), audio::Activity::Paused);
    rig.player->PlayOrResume();
    rig.render(1000);
    EXPECT_EQ(rig.library->channelIsActive(channel), audio::Activity::Playing);

    // Stop in the middle of a cross-fade: both faded streams go when their fades end, and
    // nothing is left alive.
    rig.command(Command::Next);
    rig.render(300);
    const audio::Handle fadingIn = rig.player->state().Channel;
    rig.player->StopPlayback(true);
    EXPECT_EQ(rig.player->state().Channel, 0u);
    rig.render(400);
    EXPECT_GT(aliveBelow(rig, fadingIn + 1), 0);  // still fading
    rig.render(400);
    EXPECT_EQ(aliveBelow(rig, fadingIn + 1), 0);
    EXPECT_LT(rig.peak(rig.frames() - at(0.09), at(0.09)), 1e-4f);  // the old track's fade ended at 700 ms
}

TEST_F(PlayerTest, ABurstOfNextCommandsPlaysOneStream)
{
    PlayerRig rig(settings(kLoopDown));
    rig.record = false;
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        rig.addRow(file(QString::fromLatin1(name)));
    rig.playRow(0);
    const int threads = threadCount();
    // A held key: 200 commands before the event loop runs once.
    for (int i = 0; i < 200; ++i)
        rig.player->runCommand(Command::Next);
    rig.settle();
    EXPECT_EQ(rig.playlist.playing(), 200 % 3);
    rig.render(1100);
    const audio::Handle last = rig.player->state().Channel;
    EXPECT_EQ(rig.library->channelIsActive(last), audio::Activity::Playing);
    EXPECT_EQ(aliveBelow(rig, last), 1);  // the source of the playing stream
    EXPECT_EQ(threadCount(), threads);

    // Commands spaced so that every open lands: the streams fading out at once stay few.
    for (int i = 0; i < 30; ++i) {
        rig.command(Command::Next);
        rig.render(20);
    }
    EXPECT_LE(aliveBelow(rig, rig.player->state().Channel), 2 * 5);
}

TEST_F(PlayerTest, AListDeletedWhileItsOpenRunsCausesNothing)
{
    PlayerRig rig(settings(kLoopDown));
    std::map<audio::TagKind, std::string> tags{{audio::TagKind::IcyHeaders, std::string("icy-name: Uno\0\0", 16)}};
    std::atomic<bool> release{false};
    PlayerHooks hooks;
    hooks.openUrl = [&](const QString&, const std::atomic<bool>&) -> std::unique_ptr<audio::Decoder> {
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return std::make_unique<RadioSource>(tags);
    };
    rig.player->setHooks(hooks);
    auto list = std::make_unique<PlaylistModel>();
    list->AddFile(clsItem{QStringLiteral("http://radio.example/live"), {}, {}, {}, {}, {}, 0, 0, 1, 0, 0, 0, 0});
    list->AddFile(clsItem{file("a.wav"), "a", {}, {}, {}, {}, 0, 0, 0, 0, 0, 0, 0});
    rig.player->setActivePlaylist(list.get());
    list->setPlaying(0);
    rig.player->nPlaySoung(*list);
    ASSERT_TRUE(rig.player->isOpening());
    list.reset();  // the window closed the playlist while the station connects
    release.store(true);
    rig.settle();
    ASSERT_NE(rig.player->state().Channel, 0u);  // the station plays, named nowhere
    rig.clock(2);
    EXPECT_TRUE(rig.player->clockRunning());
    rig.player->runCommand(Command::Next);  // no active playlist any more: nothing
    EXPECT_FALSE(rig.player->isOpening());
}

// An address opener that behaves like a station that accepts and never answers: it
// returns only when the open is cancelled.
struct SilentStation {
    std::atomic<int> calls{0};
    std::unique_ptr<audio::Decoder> open(const QString& address, const std::atomic<bool>& cancel)
    {
        ++calls;
        if (address.contains(u"silent")) {
            while (!cancel.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return nullptr;
        }
        return std::make_unique<RadioSource>(
            std::map<audio::TagKind, std::string>{{audio::TagKind::IcyHeaders, std::string("icy-br: 64\0\0", 12)}});
    }
};

TEST_F(PlayerTest, AStationThatNeverAnswersHoldsNothingUp)
{
    PlayerRig rig(settings(kLoopDown));
    SilentStation station;
    PlayerHooks hooks;
    hooks.openUrl = [&](const QString& address, const std::atomic<bool>& cancel) { return station.open(address, cancel); };
    rig.player->setHooks(hooks);
    rig.addRow(QStringLiteral("http://silent.example/live"));
    rig.addRow(QStringLiteral("http://answers.example/live"));
    QSignalSpy opening(rig.player.get(), &Player::opening);
    QSignalSpy failed(rig.player.get(), &Player::openFailed);

    // The window's event loop goes on while the station connects: a timer keeps ticking.
    rig.playlist.setPlaying(0);
    rig.player->nPlaySoung(rig.playlist);
    ASSERT_EQ(opening.size(), 1);
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longestGap = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, clock.elapsed() - last);
        last = clock.elapsed();
    });
    ticker.start(10);
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(rig.player->isOpening());
    // 10 ms ticks; the bound allows for a loaded machine, not for an 8 s network wait.
    EXPECT_LT(longestGap, 500) << "the event loop stalled";

    // Stop cancels the open at once.
    rig.player->StopPlayback(true);
    EXPECT_FALSE(rig.player->isOpening());
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("http://silent.example/live"));

    // A second open started while the first still connects is the one that plays.
    rig.player->nPlaySoung(rig.playlist);
    rig.playlist.setPlaying(1);
    rig.player->nPlaySoung(rig.playlist);
    rig.settle();
    ASSERT_NE(rig.player->state().Channel, 0u);
    EXPECT_TRUE(rig.player->IsStream());
    EXPECT_TRUE(rig.player->StatusSuffix().endsWith(QStringLiteral("64kbps"))) << rig.player->StatusSuffix().toStdString();
}

}  // namespace

namespace {

// A real connection through the audio library: a station that accepts and never answers
// would hold the opener for the whole network time-out; the next open cancels it.
TEST_F(PlayerTest, ANewerOpenCancelsAStationThatNeverAnswers)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    PlayerRig rig(settings());
    rig.addRow(QStringLiteral("http://127.0.0.1:%1/live").arg(silent.serverPort()));
    rig.addRow(file("a.wav"));
    rig.playlist.setPlaying(0);
    rig.player->nPlaySoung(rig.playlist);
    ASSERT_TRUE(silent.waitForNewConnection(10000));  // the worker is inside the connect
    ASSERT_TRUE(rig.player->isOpening());

    QElapsedTimer elapsed;
    elapsed.start();
    rig.playRow(1);
    // The network time-out is 8 s; the cancelled open lets go at once (the bound is for a
    // loaded machine).
    EXPECT_LT(elapsed.elapsed(), 4000);
    ASSERT_NE(rig.player->state().Channel, 0u);
    EXPECT_FALSE(rig.player->IsStream());
    EXPECT_EQ(rig.player->CurrentTitle(), QStringLiteral("a"));
}

}  // namespace

namespace {

// The sound device goes away under a playing track (unplugged, sound server restarted):
// the output goes on at the device's pace, so the clock still reaches the end of the track
// and the play mode stops the player.
TEST_F(PlayerTest, ALostSoundDeviceLetsTheClockEndTheTrack)
{
    const QByteArray driver = qgetenv("SDL_AUDIODRIVER");
    qputenv("SDL_AUDIODRIVER", "dummy");
    {
        audio::Library library({.output = "sdl", .useEnvironment = false});
        PlaylistModel playlist;
        playlist.AddFile(clsItem{file("a.wav"), "a", {}, {}, {}, {}, 0, 0, 0, 0, 0, 0, 0});
        playlist.setPlaying(0);
        Player player(library, settings(kLoopOff));
        player.setActivePlaylist(&playlist);
        QEventLoop loop;
        QObject::connect(&player, &Player::statusChanged, &loop, [&](const QString& text) {
            if (text == QStringLiteral("已停止 ..."))
                loop.quit();
        });
        QObject::connect(&player, &Player::opened, &loop, [&] {
            qputenv("SDL_AUDIODRIVER", "no-such-driver");  // the device does not come back
            library.simulateOutputLoss();
        });
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);  // a frozen clock fails the test
        QElapsedTimer elapsed;
        elapsed.start();
        player.runCommand(Command::Play);
        loop.exec();
        EXPECT_EQ(player.statusText(), QStringLiteral("已停止 ..."));
        EXPECT_GE(elapsed.elapsed(), 2500);  // a 3.4 s track ends by the clock at 3 s
        EXPECT_EQ(library.outputState(), audio::OutputState::Lost);
    }
    if (driver.isNull())
        qunsetenv("SDL_AUDIODRIVER");
    else
        qputenv("SDL_AUDIODRIVER", driver);
}

}  // namespace

namespace {

// A station that answers only once the test lets it (or the open is called off).
struct HeldStation {
    std::atomic<bool> release{false};
    std::unique_ptr<audio::Decoder> open(const std::atomic<bool>& cancel)
    {
        while (!release.load() && !cancel.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return std::make_unique<RadioSource>(
            std::map<audio::TagKind, std::string>{{audio::TagKind::IcyHeaders, std::string("icy-br: 64\0\0", 12)}});
    }
};

// Runs the event loop for `ms`: a result the worker still sent would arrive meanwhile.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// What the window, the tray and the media controls read of the transport: the play button
// shows while stopped or paused, and the pause flag says which.
struct Transport {
    bool paused, playShown, clock, opening;
    bool operator==(const Transport&) const = default;
};
Transport transportOf(const Player& player)
{
    return {player.Paused(), player.playShown(), player.clockRunning(), player.isOpening()};
}
void PrintTo(const Transport& t, std::ostream* os)
{
    *os << "paused " << t.paused << ", play shown " << t.playShown << ", clock " << t.clock << ", opening "
        << t.opening;
}

TEST_F(PlayerTest, APauseWhileAStationConnectsCallsTheStartOffAndPausesTheSongThatPlays)
{
    PlayerRig rig(settings());
    HeldStation station;
    PlayerHooks hooks;
    hooks.openUrl = [&](const QString&, const std::atomic<bool>& cancel) { return station.open(cancel); };
    rig.player->setHooks(hooks);
    rig.addRow(file("long.wav"));
    rig.addRow(QStringLiteral("http://held.example/live"));
    rig.playRow(0);
    rig.render(1000);  // the fade-in
    const audio::Handle song = rig.player->state().Channel;
    ASSERT_NE(song, 0u);

    rig.playlist.setPlaying(1);
    rig.player->nPlaySoung(rig.playlist);
    ASSERT_TRUE(rig.player->isOpening());
    QSignalSpy failed(rig.player.get(), &Player::openFailed);
    rig.player->runCommand(Command::Pause);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.at(0).at(1).toString(), QStringLiteral("已取消"));
    // The station answers after the pause: nothing starts.
    station.release.store(true);
    spin(200);
    rig.render(600);  // the pause fade ends
    EXPECT_EQ(transportOf(*rig.player), (Transport{true, true, false, false}));
    EXPECT_EQ(rig.player->state().Channel, song);
    EXPECT_FALSE(rig.player->IsStream());
    EXPECT_EQ(rig.library->channelIsActive(song), audio::Activity::Paused);
    EXPECT_EQ(rig.player->playingSong().File, file("long.wav"));
    const long paused = rig.frames();
    rig.render(500);
    EXPECT_LT(rig.peak(paused, at(0.5)), 1e-4f);

    // The media key's next PlayPause (Play while paused) resumes that song; the one after
    // pauses it again.
    rig.command(Command::Play);
    EXPECT_EQ(transportOf(*rig.player), (Transport{false, false, true, false}));
    EXPECT_EQ(rig.player->state().Channel, song);
    EXPECT_EQ(rig.library->channelIsActive(song), audio::Activity::Playing);
    rig.render(900);
    EXPECT_GT(rig.peak(rig.frames() - at(0.1), at(0.1)), 0.05f);  // the tone is at 1/8 of full scale
    rig.command(Command::Pause);
    EXPECT_EQ(transportOf(*rig.player), (Transport{true, true, false, false}));
}

TEST_F(PlayerTest, APauseWhileTheFirstStationConnectsLeavesThePlayerStopped)
{
    PlayerRig rig(settings());
    HeldStation station;
    PlayerHooks hooks;
    hooks.openUrl = [&](const QString&, const std::atomic<bool>& cancel) { return station.open(cancel); };
    rig.player->setHooks(hooks);
    rig.addRow(QStringLiteral("http://held.example/live"));
    rig.playlist.setPlaying(0);
    rig.player->runCommand(Command::Play);
    ASSERT_TRUE(rig.player->isOpening());
    rig.player->runCommand(Command::Pause);
    station.release.store(true);
    spin(200);
    EXPECT_EQ(transportOf(*rig.player), (Transport{false, true, false, false}));
    EXPECT_EQ(rig.player->state().Channel, 0u);
    EXPECT_EQ(rig.player->statusText(), QStringLiteral("已停止 ..."));
    // Play then connects again, and the station plays unpaused.
    rig.command(Command::Play);
    rig.render(1000);
    EXPECT_EQ(transportOf(*rig.player), (Transport{false, false, true, false}));
    EXPECT_TRUE(rig.player->IsStream());
}

// Through the audio library's own connect: a loopback station that takes the connection
// and holds its answer.
TEST_F(PlayerTest, APauseWhileARealConnectWaitsLetsItGoAtOnce)
{
    QTcpServer held;
    ASSERT_TRUE(held.listen(QHostAddress::LocalHost, 0));
    PlayerRig rig(settings());
    rig.addRow(file("long.wav"));
    rig.addRow(QStringLiteral("http://127.0.0.1:%1/live").arg(held.serverPort()));
    rig.playRow(0);
    rig.render(1000);
    rig.playlist.setPlaying(1);
    rig.player->nPlaySoung(rig.playlist);
    ASSERT_TRUE(held.waitForNewConnection(10000));  // the worker is inside the connect
    rig.player->runCommand(Command::Pause);
    rig.render(600);
    EXPECT_EQ(transportOf(*rig.player), (Transport{true, true, false, false}));
    QTcpSocket* answer = held.nextPendingConnection();
    ASSERT_NE(answer, nullptr);
    answer->write("ICY 200 OK\r\nicy-name: Late\r\ncontent-type: audio/mpeg\r\n\r\n");
    answer->flush();
    spin(300);
    EXPECT_EQ(transportOf(*rig.player), (Transport{true, true, false, false}));
    EXPECT_FALSE(rig.player->IsStream());
}

TEST_F(PlayerTest, WhateverStartsPlayingClearsAPause)
{
    PlayerRig rig(settings());
    rig.addRow(file("long.wav"));
    rig.playRow(0);
    rig.render(1000);
    rig.command(Command::Pause);
    rig.render(600);
    ASSERT_TRUE(rig.player->Paused());
    rig.player->OpenFileTrack(file("b.wav"), 0, 0);
    rig.settle();
    EXPECT_FALSE(rig.player->Paused());
    EXPECT_EQ(rig.library->channelIsActive(rig.player->state().Channel), audio::Activity::Playing);
}

}  // namespace

namespace {

// The Lyric option as it was when the song was asked for decides, whatever it is changed
// to while the file opens.
TEST_F(PlayerTest, TheLyricOptionGoesWithTheRequest)
{
    QTemporaryDir dir;
    const QString song = songWithLyrics(dir, QStringLiteral("a.wav"), "[00:01.00]first line\n");
    ASSERT_FALSE(song.isEmpty());
    for (const int asked : {0, 1}) {
        PlayerSettings s = settings();
        s.Lyric = asked;
        PlayerRig rig(s);
        rig.addRow(song);
        rig.playlist.setPlaying(0);
        rig.player->nPlaySoung(rig.playlist);
        rig.player->setLyric(1 - asked);
        rig.settle();
        ASSERT_NE(rig.player->state().Channel, 0u);
        EXPECT_EQ(rig.player->LyricsShown(), asked == 1) << asked;
    }
}

// Stored CUE positions are any 32-bit values a store file holds.
TEST_F(PlayerTest, AbsurdStoredSegmentPositionsGiveSaneRanges)
{
    const struct {
        int offset, length;
        const char* suffix;  // how the status suffix begins
        int minimum, maximum;
    } cases[] = {
        {INT_MIN, INT_MAX, " / 596523:14:07 | ", 0, INT_MAX},
        {INT_MAX, INT_MIN, " / 0:00 | ", INT_MAX, INT_MAX},
        {INT_MAX, -1, " / 0:00 | ", INT_MAX, INT_MAX},
        {-5, 3, " / 0:03 | ", 0, 3},
        {1, INT_MAX, " / 596523:14:06 | ", 1, INT_MAX},
    };
    for (const auto& c : cases) {
        PlayerRig rig(settings(kLoopOff));
        rig.addRow(file("a.wav"), c.offset, c.length);
        rig.playRow(0);
        ASSERT_NE(rig.player->state().Channel, 0u) << c.offset;
        EXPECT_TRUE(rig.player->StatusSuffix().startsWith(QString::fromUtf8(c.suffix)))
            << c.offset << " " << c.length << ": " << rig.player->StatusSuffix().toStdString();
        EXPECT_EQ(rig.player->positionMinimum(), c.minimum) << c.offset;
        EXPECT_EQ(rig.player->positionMaximum(), c.maximum) << c.offset;
        rig.clock(5);  // the song plays out or its range ends it
        EXPECT_EQ(rig.player->statusText(), QStringLiteral("已停止 ...")) << c.offset;
    }
}

}  // namespace

namespace {

// A tagged song played before its row was drawn (so before the row's tags were read):
// the open's own read gives the row, the title, the popup, the cover search and the song
// the media controls publish its tags, and the total counts its time once.
TEST_F(PlayerTest, ASongStartedBeforeItsRowIsReadIsShownByItsTags)
{
    QTemporaryDir dir;
    const QString tagged = dir.filePath(QStringLiteral("n.mp3"));
    ASSERT_TRUE(makeLavfiAudio(tagged, QStringLiteral("sine=frequency=440:duration=4:sample_rate=8000"),
                               {QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-b:a"), QStringLiteral("16k"),
                                QStringLiteral("-metadata"), QStringLiteral("title=晚風"), QStringLiteral("-metadata"),
                                QStringLiteral("artist=歌手"), QStringLiteral("-metadata"), QStringLiteral("album=專輯")}));
    PlayerRig rig(settings(kLoopOff));
    QStringList popups;
    std::vector<CoverRequest> covers;
    DisplayTitles titles({.setTrayTip = {},
                          .clearPopupPicture = {},
                          .lookUpCover = [&](const CoverRequest& request) { covers.push_back(request); },
                          .showPopup = [&](const QString& text) { popups << text; }},
                         true);
    rig.player->setDisplayTitles(&titles);
    QSignalSpy tips(rig.player.get(), &Player::trayTipChanged);
    rig.addRow(tagged);  // Tag 0, titled "n" by its file name
    rig.addRow(tagged);  // the same file again, read by the view already
    clsItem read = rig.playlist.Songs().Item(1);
    read.Title = QStringLiteral("我的標題");
    read.Time = 4;
    rig.playlist.setSongTags(1, read);
    ASSERT_EQ(rig.playlist.TotalSeconds(), 4);

    rig.playRow(0);
    ASSERT_NE(rig.player->state().Channel, 0u);
    const clsItem& row = rig.playlist.Songs().Item(0);
    EXPECT_EQ(row.Tag, 1);
    EXPECT_EQ(row.Title, QStringLiteral("晚風"));
    EXPECT_EQ(row.Artist, QStringLiteral("歌手"));
    EXPECT_EQ(row.Album, QStringLiteral("專輯"));
    EXPECT_TRUE(row.Time == 3 || row.Time == 4) << row.Time;  // whole seconds as MediaInfo measures
    const qint64 total = 4 + row.Time;
    EXPECT_EQ(rig.playlist.TotalSeconds(), total);
    EXPECT_EQ(rig.player->CurrentTitle(), FileDisplayTitle({QStringLiteral("晚風"), QStringLiteral("歌手"),
                                                            QStringLiteral("專輯"), {}, {}}));
    EXPECT_EQ(rig.player->playingSong().Title, QStringLiteral("晚風"));
    EXPECT_EQ(rig.player->playingSong().Artist, QStringLiteral("歌手"));
    EXPECT_EQ(popups, QStringList{QStringLiteral("晚風\r\n歌手\r\n專輯")});
    ASSERT_EQ(covers.size(), 1u);
    EXPECT_EQ(covers[0].title, QStringLiteral("晚風"));
    EXPECT_EQ(covers[0].artist, QStringLiteral("歌手"));
    ASSERT_FALSE(tips.isEmpty());
    EXPECT_TRUE(tips.last().at(0).toString().endsWith(QStringLiteral("晚風"))) << tips.last().at(0).toString().toStdString();

    // Played again, and a row read before: nothing is stored twice or over the row's own.
    rig.playRow(0);
    rig.playRow(1);
    EXPECT_EQ(rig.playlist.TotalSeconds(), total);
    EXPECT_EQ(rig.playlist.Songs().Title(1), QStringLiteral("我的標題"));
    EXPECT_EQ(rig.player->playingSong().Title, QStringLiteral("我的標題"));
}

}  // namespace
