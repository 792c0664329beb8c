// Internet streams against real servers on loopback: a throwaway Icecast for ICY headers,
// live titles and chained Ogg; small python servers for playlists and for servers that are
// dead, stall or send garbage.

#include "audio/library.h"
#include "audio/render_job.h"
#include "audio/stream_address.h"
#include "support/sanitizers.h"
#include "support/audio_fixtures.h"
#include "network_fixtures.h"
#include "polling.h"
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

namespace sonelle::audio {
namespace {

using namespace std::chrono_literals;
using testing::IcecastServer;
using testing::LoopbackServer;
using testing::secondsSince;
using testing::Steady;
using testing::waitFor;

std::string block(const std::optional<std::string>& tags)
{
    return tags.value_or(std::string("<none>"));
}

int countEntries(const char* folder)
{
    return int(QDir(QString::fromLatin1(folder)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}

long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

class NetworkStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // 6 s of a 440 Hz tone as a constant-rate MP3 (128 kbps: 16,000 bytes a second).
        m_mp3 = m_dir.filePath(QStringLiteral("tone.mp3"));
        ASSERT_TRUE(testing::makeAudio(m_mp3, QStringLiteral("sine=frequency=440:sample_rate=44100:duration=6"),
                                       {QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-b:a"),
                                        QStringLiteral("128k"), QStringLiteral("-write_xing"), QStringLiteral("0"),
                                        QStringLiteral("-id3v2_version"), QStringLiteral("0")}));
    }
    QTemporaryDir m_dir;
    QString m_mp3;
};

TEST_F(NetworkStreamTest, AddressesAndPlaylistTexts)
{
    EXPECT_EQ(streamCandidates("mms://host/live"), (std::vector<std::string>{"mmsh://host/live", "mmst://host/live"}));
    EXPECT_EQ(streamCandidates("HTTP://h/x"), std::vector<std::string>{"HTTP://h/x"});
    EXPECT_TRUE(streamCandidates("/music/a.mp3").empty());
    EXPECT_TRUE(streamCandidates("ftp://h/a.mp3").empty());
    EXPECT_TRUE(isPlaylistAddress("http://h/radio.PLS?sid=1"));
    EXPECT_FALSE(isPlaylistAddress("http://h/x.mp3?list=.pls"));

    struct Case {
        const char* text;
        const char* first;
    };
    const Case cases[] = {
        {"[playlist]\r\nNumberOfEntries=2\r\nFile2=http://b/2\r\nFile1=http://a/1\r\nTitle1=A\r\n", "http://a/1"},
        {"#EXTM3U\n#EXTINF:-1,Radio\nhttp://c/live\nhttp://d/live\n", "http://c/live"},
        {"\xEF\xBB\xBFstream.mp3\n", "http://srv/dir/stream.mp3"},
        {"/abs/x.mp3\n", "http://srv/abs/x.mp3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(firstPlaylistEntry(c.text, "http://srv/dir/list.m3u").value_or("<none>"), c.first) << c.text;
    EXPECT_FALSE(firstPlaylistEntry("[playlist]\nNumberOfEntries=0\n", "http://srv/a.pls"));
    EXPECT_FALSE(firstPlaylistEntry("#EXTM3U\n", "http://srv/a.m3u"));
}

TEST_F(NetworkStreamTest, PlaylistAddressOpensItsFirstStation)
{
    const QString folder = m_dir.filePath(QStringLiteral("www"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(m_mp3, folder + QStringLiteral("/one.mp3")));
    LoopbackServer server(QStringLiteral("files"), folder);
    ASSERT_GT(server.port(), 0);
    const QByteArray pls = QStringLiteral("[playlist]\nNumberOfEntries=2\nFile1=%1\nFile2=%2\n")
                               .arg(server.url(QStringLiteral("/one.mp3")), server.url(QStringLiteral("/missing.mp3")))
                               .toUtf8();
    QFile file(folder + QStringLiteral("/radio.pls"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pls);
    file.close();

    Library library;
    const Handle source = library.streamCreateUrl(server.url(QStringLiteral("/radio.pls")).toStdString());
    ASSERT_NE(source, 0u);
    const auto info = library.channelGetInfo(source);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->channelType, ctype::kMp3);
    EXPECT_EQ(info->frequency, 44100);
    EXPECT_EQ(block(library.channelGetTags(source, TagKind::HttpHeaders)), std::string("Content-Type: audio/mpeg\0\0", 26));
    EXPECT_FALSE(library.channelGetTags(source, TagKind::IcyHeaders));

    // The same address with the option off is not a stream.
    NetworkConfig config;
    config.followPlaylists = false;
    config.timeoutMs = 2000;
    library.setNetworkConfig(config);
    EXPECT_EQ(library.streamCreateUrl(server.url(QStringLiteral("/radio.pls")).toStdString()), 0u);
    // With a full prebuffer the first audio waits for the buffer, and the stream still plays.
    config = {};
    config.prebufferPercent = 100;
    config.bufferMs = 1000;
    library.setNetworkConfig(config);
    const Handle buffered = library.streamCreateUrl(server.url(QStringLiteral("/one.mp3")).toStdString(), 0);
    ASSERT_NE(buffered, 0u);
    ASSERT_TRUE(library.channelPlay(buffered));
    EXPECT_TRUE(waitFor([&] { return library.channelGetPosition(buffered) > 176400; }, 3000ms));
    library.streamFree(buffered);
    // Neither is a playlist that lists a station that is not there.
    library.setNetworkConfig({});
    EXPECT_EQ(library.streamCreateUrl(server.url(QStringLiteral("/missing.pls")).toStdString()), 0u);
}

// The real bound: a server that accepts and never answers frees the caller within 9 s.
TEST_F(NetworkStreamTest, SilentServerFailsWithinTheTimeOut)
{
    LoopbackServer server(QStringLiteral("silent"));
    ASSERT_GT(server.port(), 0);
    Library library;
    ASSERT_EQ(library.networkConfig().timeoutMs, 8000);
    const auto start = Steady::now();
    EXPECT_EQ(library.streamCreateUrl(server.url(QStringLiteral("/live.mp3")).toStdString()), 0u);
    const double took = secondsSince(start);
    EXPECT_LT(took, 9.0);
    EXPECT_GT(took, 7.0);  // the time-out, not an early give-up
}

TEST_F(NetworkStreamTest, DeadAndGarbageServersFailWithinAShortTimeOut)
{
    LoopbackServer silent(QStringLiteral("silent"));
    LoopbackServer garbage(QStringLiteral("garbage"));
    ASSERT_GT(silent.port(), 0);
    ASSERT_GT(garbage.port(), 0);
    Library library;
    NetworkConfig config;
    config.timeoutMs = 1500;
    library.setNetworkConfig(config);
    const std::string addresses[] = {
        silent.url(QStringLiteral("/radio.pls")).toStdString(),
        garbage.url(QStringLiteral("/live")).toStdString(),
        garbage.url(QStringLiteral("/list.m3u")).toStdString(),
        "mms://127.0.0.1:" + std::to_string(silent.port()) + "/live",
        "http://127.0.0.1:1/closed.mp3",
    };
    for (const std::string& address : addresses) {
        const auto start = Steady::now();
        EXPECT_EQ(library.streamCreateUrl(address), 0u) << address;
        EXPECT_LT(secondsSince(start), 6.0) << address;  // the short time-out, not the default 8 s
    }
}

// A server that stops sending mid-stream: the sink plays on, the owner's calls stay
// quick (seeks, effects and a restart too, while the decode thread waits in a read), the
// stream ends like a track within the time-out once the buffer is heard, and a stream
// freed in the middle of the stall is freed at once.
TEST_F(NetworkStreamTest, StallingServerEndsTheStreamLikeATrack)
{
    const QString part = m_dir.filePath(QStringLiteral("part.mp3"));
    ASSERT_TRUE(testing::runFfmpeg({QStringLiteral("-i"), m_mp3, QStringLiteral("-t"), QStringLiteral("2"),
                                    QStringLiteral("-c"), QStringLiteral("copy"), part}));
    LoopbackServer server(QStringLiteral("stall"), part);
    ASSERT_GT(server.port(), 0);
    Library library;
    NetworkConfig config;
    // The station's 2 s are read at once; from about 1.6 s heard until the time-out (3 s
    // after the last data) the decode thread waits in a read.
    config.timeoutMs = 3000;
    library.setNetworkConfig(config);
    const Handle stream = library.streamCreateUrl(server.url(QStringLiteral("/live.mp3")).toStdString(), 0);
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(library.channelPlay(stream));
    const auto start = Steady::now();
    double slowestCall = 0;
    // Calls that once waited for the decode thread's read: 0.5 s, not 50 ms, for a loaded
    // machine; the stall they would wait for lasts more than a second.
    double slowestRequest = 0;
    std::int64_t lastPosition = 0;
    bool effectAdded = false;
    while (library.channelIsActive(stream) != Activity::Stopped && secondsSince(start) < 20) {
        auto call = Steady::now();
        lastPosition = library.channelGetPosition(stream);
        library.channelSetAttribute(stream, Attribute::Volume, 0.8f);
        slowestCall = std::max(slowestCall, secondsSince(call));
        if (lastPosition > 176400 * 17 / 10) {  // the buffer is heard out: the read waits
            call = Steady::now();
            EXPECT_FALSE(library.channelSetPosition(stream, 0)) << "a live stream cannot seek";
            EXPECT_FALSE(library.channelPlay(stream, true)) << "nor restart";
            if (!effectAdded)
                effectAdded = library.channelSetFx(stream, FxType::Reverb, 0) != 0;
            slowestRequest = std::max(slowestRequest, secondsSince(call));
        }
        std::this_thread::sleep_for(20ms);
    }
    const double took = secondsSince(start);
    EXPECT_EQ(library.channelIsActive(stream), Activity::Stopped);
    EXPECT_LT(took, 3.0 + 0.4 + 5.0);  // the time-out, the ring, slack for a loaded machine
    EXPECT_GT(took, 1.5);               // the audio that came was heard first
    EXPECT_GT(lastPosition, 176400);    // more than a second of it
    EXPECT_LT(slowestCall, 0.5);  // far below the 3 s a call waiting on the network would take
    EXPECT_TRUE(effectAdded);
    EXPECT_LT(slowestRequest, 0.5);
    auto freeing = Steady::now();
    EXPECT_TRUE(library.streamFree(stream));
    EXPECT_LT(secondsSince(freeing), 0.5);

    // Freed while its decode thread waits in the stalled read.
    const Handle stalled = library.streamCreateUrl(server.url(QStringLiteral("/live.mp3")).toStdString(), 0);
    ASSERT_NE(stalled, 0u);
    ASSERT_TRUE(library.channelPlay(stalled));
    ASSERT_TRUE(waitFor([&] { return library.channelGetPosition(stalled) > 176400 * 17 / 10; }, 5000ms));
    ASSERT_NE(library.channelIsActive(stalled), Activity::Stopped);
    const int threads = countEntries("/proc/self/task");
    freeing = Steady::now();
    EXPECT_TRUE(library.streamFree(stalled));
    EXPECT_LT(secondsSince(freeing), 0.5);
    // Its decode and network threads go without waiting for the time-out.
    EXPECT_TRUE(waitFor([&] { return countEntries("/proc/self/task") <= threads - 2; }, 1000ms));
}

// Stations that misbehave in the ways a real one does: the owner's calls never wait on
// them, and a cancelled open returns at once, whatever the station is doing.
TEST_F(NetworkStreamTest, BadStationsNeverHoldTheOwner)
{
    // 1.5 s of the tone, cut in the middle of an MPEG frame (417 or 418 bytes at 128 kbps).
    QFile mp3(m_mp3);
    ASSERT_TRUE(mp3.open(QIODevice::ReadOnly));
    const QString cut = m_dir.filePath(QStringLiteral("cut.mp3"));
    QFile cutFile(cut);
    ASSERT_TRUE(cutFile.open(QIODevice::WriteOnly));
    cutFile.write(mp3.read(24000 + 200));
    cutFile.close();
    const QString empty = m_dir.filePath(QStringLiteral("empty.mp3"));
    QFile emptyFile(empty);
    ASSERT_TRUE(emptyFile.open(QIODevice::WriteOnly));
    emptyFile.close();

    struct Case {
        const char* what;
        QString mode;
        QString arg;
    };
    const Case cases[] = {
        {"a header, then nothing", QStringLiteral("stall"), empty},
        {"a byte a second", QStringLiteral("trickle"), m_mp3},
        {"closes in the middle of a frame", QStringLiteral("cut"), cut},
        {"redirects forever", QStringLiteral("redirect"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackServer server(c.mode, c.arg);
        ASSERT_GT(server.port(), 0);
        const std::string address = server.url(QStringLiteral("/live.mp3")).toStdString();
        Library library;
        NetworkConfig config;
        config.timeoutMs = 1500;
        library.setNetworkConfig(config);

        // A worker's open, cancelled while it runs (or after it is done: it returns either way).
        std::atomic<bool> cancel{false};
        std::atomic<bool> done{false};
        std::thread opener([&] {
            library.openUrlDecoder(address, &cancel);
            done.store(true);
        });
        std::this_thread::sleep_for(300ms);
        cancel.store(true);
        const auto cancelled = Steady::now();
        EXPECT_TRUE(waitFor([&] { return done.load(); }, 2000ms));
        EXPECT_LT(secondsSince(cancelled), 0.5);
        opener.join();

        // The owner's own open is bounded by the time-out; what opens is played and
        // handled while the station misbehaves.
        auto start = Steady::now();
        const Handle stream = library.streamCreateUrl(address, 0);
        EXPECT_LT(secondsSince(start), 1.5 + 1.0);
        if (stream == 0)
            continue;
        EXPECT_TRUE(library.channelPlay(stream));
        double slowest = 0;
        const auto playing = Steady::now();
        while (secondsSince(playing) < 1.0) {
            const auto call = Steady::now();
            library.channelSetPosition(stream, 0);
            library.channelPlay(stream, true);
            library.channelSetFx(stream, FxType::Echo, 0);
            library.channelGetPosition(stream);
            slowest = std::max(slowest, secondsSince(call));
            std::this_thread::sleep_for(50ms);
        }
        EXPECT_LT(slowest, 0.5);
        start = Steady::now();
        EXPECT_TRUE(library.streamFree(stream));
        EXPECT_LT(secondsSince(start), 0.5);
    }
}

// A station reaches only the demuxers and decoders of audio streams: an HLS list (which
// would make FFmpeg open the addresses it names) and a Matroska file are refused, the
// same tone as MP3 plays.
TEST_F(NetworkStreamTest, StationsReachOnlyAudioDemuxersAndDecoders)
{
    QFile hls(m_dir.filePath(QStringLiteral("live")));
    ASSERT_TRUE(hls.open(QIODevice::WriteOnly));
    hls.write("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:6\n#EXT-X-MEDIA-SEQUENCE:0\n"
              "#EXTINF:6.0,\ntone.mp3\n#EXT-X-ENDLIST\n");
    hls.close();
    ASSERT_TRUE(testing::runFfmpeg({QStringLiteral("-i"), m_mp3, QStringLiteral("-c"), QStringLiteral("copy"),
                                    QStringLiteral("-f"), QStringLiteral("matroska"), m_dir.filePath(QStringLiteral("tone.mka"))}));
    LoopbackServer server(QStringLiteral("files"), m_dir.path());
    ASSERT_GT(server.port(), 0);
    Library library;
    for (const char* refused : {"/live", "/tone.mka"})
        EXPECT_EQ(library.streamCreateUrl(server.url(QString::fromLatin1(refused)).toStdString()), 0u) << refused;
    const Handle played = library.streamCreateUrl(server.url(QStringLiteral("/tone.mp3")).toStdString(), kStreamDecode);
    EXPECT_NE(played, 0u);
    library.streamFree(played);
}

// Opening and freeing a stream 200 times leaves no thread, descriptor or memory behind,
// even when it is freed while playing.
TEST_F(NetworkStreamTest, RepeatedOpensLeaveNothingBehind)
{
    LoopbackServer server(QStringLiteral("files"), m_dir.path());
    ASSERT_GT(server.port(), 0);
    const std::string address = server.url(QStringLiteral("/tone.mp3")).toStdString();
    Library library;
    // A station cannot send the player to a local file, by redirect or by playlist.
    EXPECT_EQ(library.streamCreateUrl(server.url(QStringLiteral("/to-file")).toStdString()), 0u);
    QFile local(m_dir.filePath(QStringLiteral("local.m3u")));
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    local.write(QStringLiteral("file://%1\n").arg(m_mp3).toUtf8());
    local.close();
    EXPECT_EQ(library.streamCreateUrl(server.url(QStringLiteral("/local.m3u")).toStdString()), 0u);
    auto cycle = [&](int i) {
        const Handle stream = library.streamCreateUrl(address, i % 2 ? 0 : kStreamDecode);
        ASSERT_NE(stream, 0u) << i;
        if (i % 2)
            library.channelPlay(stream);
        EXPECT_TRUE(library.streamFree(stream));
    };
    for (int i = 0; i < 10; ++i)
        cycle(i);
    const int threads = countEntries("/proc/self/task");
    const int files = countEntries("/proc/self/fd");
    const long memory = residentKiB();
    for (int i = 0; i < 200; ++i)
        cycle(i);
    // A freed stream's decode thread leaves on its own, a moment later, and closes the
    // socket as it goes.
    EXPECT_TRUE(waitFor([&] { return countEntries("/proc/self/task") <= threads && countEntries("/proc/self/fd") <= files; },
                        5000ms));
    EXPECT_EQ(countEntries("/proc/self/task"), threads);
    EXPECT_EQ(countEntries("/proc/self/fd"), files);
    if (testing::kResidentSizeIsMeaningful) {
        EXPECT_LT(residentKiB() - memory, 8 * 1024);
    }
}

class IcecastTest : public NetworkStreamTest {
protected:
    static void SetUpTestSuite() { s_icecast = new IcecastServer; }
    static void TearDownTestSuite()
    {
        delete s_icecast;
        s_icecast = nullptr;
    }
    void SetUp() override
    {
        NetworkStreamTest::SetUp();
        ASSERT_TRUE(s_icecast->running()) << "icecast2 did not start: " << s_icecast->error().toStdString();
    }
    static IcecastServer* s_icecast;
};
IcecastServer* IcecastTest::s_icecast = nullptr;

TEST_F(IcecastTest, Mp3StationHeadersAndLiveTitles)
{
    const QString name = QStringLiteral("測試電台 Sonelle");
    ASSERT_TRUE(s_icecast->startPutSource(QStringLiteral("/x.mp3"), m_mp3, QStringLiteral("audio/mpeg"), name, 128, 16000));
    ASSERT_TRUE(s_icecast->updateMetadata(QStringLiteral("/x.mp3"), QStringLiteral("song=First%20Song")));

    Library library;
    const auto start = Steady::now();
    const Handle stream = library.streamCreateUrl(s_icecast->url(QStringLiteral("/x.mp3")).toStdString(), 0);
    ASSERT_NE(stream, 0u);
    EXPECT_LT(secondsSince(start), 3.0);
    const std::string icy = block(library.channelGetTags(stream, TagKind::IcyHeaders));
    EXPECT_NE(icy.find(std::string("icy-name:") + " " + name.toStdString() + '\0'), std::string::npos) << icy;
    EXPECT_NE(icy.find(std::string("icy-br: 128") + '\0'), std::string::npos) << icy;
    EXPECT_EQ(icy.substr(icy.size() - 2), std::string(2, '\0'));
    const std::string http = block(library.channelGetTags(stream, TagKind::HttpHeaders));
    EXPECT_EQ(http.rfind(std::string("Content-Type: audio/mpeg") + '\0', 0), 0u) << http;
    EXPECT_EQ(library.channelGetInfo(stream)->channelType, ctype::kMp3);

    ASSERT_TRUE(library.channelPlay(stream));
    EXPECT_TRUE(waitFor([&] { return block(library.channelGetTags(stream, TagKind::StreamTitle)).find("First Song") != std::string::npos; }, 5000ms));
    ASSERT_TRUE(s_icecast->updateMetadata(QStringLiteral("/x.mp3"), QStringLiteral("song=%E7%AC%AC%E4%BA%8C%E9%A6%96")));
    const auto changed = Steady::now();
    EXPECT_TRUE(waitFor([&] { return block(library.channelGetTags(stream, TagKind::StreamTitle)) == "StreamTitle='第二首';"; }, 5000ms))
        << block(library.channelGetTags(stream, TagKind::StreamTitle));
    EXPECT_LT(secondsSince(changed), 5.0);
    EXPECT_NE(library.channelIsActive(stream), Activity::Stopped);
    EXPECT_GT(library.channelGetPosition(stream), 0);
    EXPECT_TRUE(library.streamFree(stream));
}

TEST_F(IcecastTest, OggStationFollowsChainedComments)
{
    ASSERT_TRUE(s_icecast->startOggSource(QStringLiteral("/x.ogg"), QStringLiteral("Ogg Radio")));
    Library library;
    const Handle stream = library.streamCreateUrl(s_icecast->url(QStringLiteral("/x.ogg")).toStdString(), 0);
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(library.channelGetInfo(stream)->channelType, ctype::kVorbis);
    EXPECT_NE(block(library.channelGetTags(stream, TagKind::IcyHeaders)).find("icy-name: Ogg Radio"), std::string::npos);
    ASSERT_TRUE(library.channelPlay(stream));
    ASSERT_TRUE(s_icecast->updateMetadata(QStringLiteral("/x.ogg"), QStringLiteral("artist=Band&title=Chained%20Title")));
    EXPECT_TRUE(waitFor([&] { return block(library.channelGetTags(stream, TagKind::OggComments)).find(std::string("title=Chained Title") + '\0') != std::string::npos
                                      || block(library.channelGetTags(stream, TagKind::OggComments)).find(std::string("TITLE=Chained Title") + '\0') != std::string::npos; },
                        5000ms))
        << block(library.channelGetTags(stream, TagKind::OggComments));
    EXPECT_NE(library.channelIsActive(stream), Activity::Stopped);
}

// The tool records a few seconds of a live station and prints its tags as they change.
TEST_F(IcecastTest, ToolRendersAndPrintsStreamTags)
{
    ASSERT_TRUE(s_icecast->startPutSource(QStringLiteral("/t.mp3"), m_mp3, QStringLiteral("audio/mpeg"),
                                          QStringLiteral("Tool FM"), 128, 16000));
    ASSERT_TRUE(s_icecast->updateMetadata(QStringLiteral("/t.mp3"), QStringLiteral("song=Tool%20Song")));
    const QString address = s_icecast->url(QStringLiteral("/t.mp3"));
    const QString wav = m_dir.filePath(QStringLiteral("radio.wav"));
    const auto render = testing::runTool({QStringLiteral("render"), address, wav, QStringLiteral("--seconds"), QStringLiteral("2")}, 30000);
    ASSERT_EQ(render.status, 0) << render.err.toStdString();
    const testing::Pcm pcm = testing::readWav(wav);
    EXPECT_EQ(pcm.frames(), 88200);
    const auto left = testing::channel(pcm, 0, 22050, 44100);
    EXPECT_NEAR(testing::sineFrequency(left, 44100), 440.0, 2.0);

    const auto tags = testing::runTool({QStringLiteral("tags"), QStringLiteral("stream"), address, QStringLiteral("--seconds"), QStringLiteral("1")}, 30000);
    ASSERT_EQ(tags.status, 0) << tags.err.toStdString();
    EXPECT_TRUE(tags.out.contains(QStringLiteral("  icy-br: 128\n"))) << tags.out.toStdString();
    EXPECT_TRUE(tags.out.contains(QStringLiteral("icy-name: Tool FM"))) << tags.out.toStdString();
    EXPECT_TRUE(tags.out.contains(QStringLiteral("StreamTitle='Tool Song';"))) << tags.out.toStdString();

    const auto dead = testing::runTool({QStringLiteral("tags"), QStringLiteral("stream"), QStringLiteral("http://127.0.0.1:1/x")}, 30000);
    EXPECT_EQ(dead.status, 1);
    EXPECT_TRUE(dead.err.contains(QStringLiteral("cannot open this stream")));
}

}  // namespace
}  // namespace sonelle::audio
