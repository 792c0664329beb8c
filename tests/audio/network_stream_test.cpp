// Internet streams against real servers on loopback: a throwaway Icecast for ICY headers,
// live titles and chained Ogg; small python servers for playlists and for servers that are
// dead, stall or send garbage.

#include "audio/library.h"
#include "audio/render_job.h"
#include "audio/stream_address.h"
#include "support/audio_fixtures.h"
#include "network_fixtures.h"
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

namespace sonelle::audio {
namespace {

using namespace std::chrono_literals;
using testing::IcecastServer;
using testing::LoopbackServer;
using Steady = std::chrono::steady_clock;

double secondsSince(Steady::time_point start)
{
    return std::chrono::duration<double>(Steady::now() - start).count();
}

// Polls `condition` every 50 ms for up to `limit`; true once it holds.
template <typename Condition>
bool waitFor(Condition condition, std::chrono::milliseconds limit)
{
    const auto end = Steady::now() + limit;
    while (Steady::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return condition();
}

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
// quick, and the stream ends like a track within the time-out once the buffer is heard.
TEST_F(NetworkStreamTest, StallingServerEndsTheStreamLikeATrack)
{
    const QString part = m_dir.filePath(QStringLiteral("part.mp3"));
    ASSERT_TRUE(testing::runFfmpeg({QStringLiteral("-i"), m_mp3, QStringLiteral("-t"), QStringLiteral("2"),
                                    QStringLiteral("-c"), QStringLiteral("copy"), part}));
    LoopbackServer server(QStringLiteral("stall"), part);
    ASSERT_GT(server.port(), 0);
    Library library;
    NetworkConfig config;
    config.timeoutMs = 1500;
    library.setNetworkConfig(config);
    const Handle stream = library.streamCreateUrl(server.url(QStringLiteral("/live.mp3")).toStdString(), 0);
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(library.channelPlay(stream));
    const auto start = Steady::now();
    double slowestCall = 0;
    std::int64_t lastPosition = 0;
    while (library.channelIsActive(stream) != Activity::Stopped && secondsSince(start) < 20) {
        const auto call = Steady::now();
        lastPosition = library.channelGetPosition(stream);
        library.channelSetAttribute(stream, Attribute::Volume, 0.8f);
        slowestCall = std::max(slowestCall, secondsSince(call));
        std::this_thread::sleep_for(20ms);
    }
    const double took = secondsSince(start);
    EXPECT_EQ(library.channelIsActive(stream), Activity::Stopped);
    EXPECT_LT(took, 2.0 + 1.5 + 5.0);  // what was sent, the time-out, slack for a loaded machine
    EXPECT_GT(took, 1.5);               // the audio that came was heard first
    EXPECT_GT(lastPosition, 176400);    // more than a second of it
    EXPECT_LT(slowestCall, 0.5);  // far below the 1.5 s a call waiting on the network would take
    const auto freeing = Steady::now();
    EXPECT_TRUE(library.streamFree(stream));
    EXPECT_LT(secondsSince(freeing), 0.5);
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
    EXPECT_EQ(countEntries("/proc/self/task"), threads);
    EXPECT_EQ(countEntries("/proc/self/fd"), files);
    EXPECT_LT(residentKiB() - memory, 8 * 1024);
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
