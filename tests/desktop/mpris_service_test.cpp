// The MPRIS object on a bus of the test's own, read back over D-Bus by a second
// connection as another program would.

#include "desktop/mpris_service.h"
#include "support/audio_fixtures.h"
#include "ui/ui_player.h"

#include "playlist/playlist_model.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace sonelle;
using namespace sonelle::desktop;

namespace {

// A private dbus-daemon for one test, ended with it.
class PrivateBus {
public:
    // The daemon prints its address as its first line of output, which is read here. If it does
    // not start or stays silent for ten seconds, the address remains empty and ok() returns false.
    PrivateBus()
    {
        // Without forking the daemon stays the direct child of this process, so killing the child
        // ends the bus. The 1 is the file descriptor for the address, standard output, which
        // QProcess captures.
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (m_daemon.waitForStarted(10000) && m_daemon.waitForReadyRead(10000))
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        // Qt keeps named connections in a table for the whole process. Tests reuse names such as
        // "client", so one left behind would be handed to the next test, still tied to a bus that
        // has ended.
        for (const QString& name : m_names)
            QDBusConnection::disconnectFromBus(name);
        m_daemon.kill();
        m_daemon.waitForFinished();
    }
    // Names must differ within one bus, because asking Qt for a known name returns the existing
    // connection and not a second one.
    QDBusConnection connect(const QString& name)
    {
        m_names << name;
        return QDBusConnection::connectToBus(m_address, name);
    }
    bool ok() const { return !m_address.isEmpty(); }

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_names;
};

// Properties.Get as another program calls it, answered while the event loop runs.
QVariant getProperty(QDBusConnection& client, const QString& interface, const QString& name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(MprisService::kServiceName),
                                                       QString::fromLatin1(MprisService::kObjectPath),
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << interface << name;
    // The service lives in this same thread. A blocking call would stop the event loop that has to
    // answer it, so the call is asynchronous and the wait keeps the loop running.
    QDBusPendingCallWatcher watcher(client.asyncCall(call));
    if (!QTest::qWaitFor([&watcher] { return watcher.isFinished(); }, 20000) || watcher.isError())
        return {};
    // Get wraps its answer in one D-Bus variant, which is unpacked here. A reply without arguments
    // ends as an invalid QVariant, as an error or timeout does above.
    return watcher.reply().arguments().value(0).value<QDBusVariant>().variant();
}

QVariantMap metadataOf(const QVariant& value)
{
    QVariantMap map;
    // A dictionary inside a variant arrives still marshalled, as a QDBusArgument, and has to be
    // streamed out into the map.
    value.value<QDBusArgument>() >> map;
    return map;
}

class MprisServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.ok()) << "no dbus-daemon";
        song = rig.home.file(QStringLiteral("a.wav"));
        ASSERT_TRUE(sonelle::testing::makeAudio(song, QStringLiteral("sine=frequency=440:duration=20"), {}));
        list.AddFile(song, QStringLiteral("Song A"), QStringLiteral("Artist A"), QStringLiteral("Album A"), {}, {}, 20,
                     1, 0, 0, 0, 0, 0);
        rig.player->setActivePlaylist(&list);
    }

    void playFirstRow()
    {
        // The row is marked as playing before the list is handed to the player. The wait ends when
        // playShown() turns false, which the tests take as the sign that playback has begun.
        list.setPlaying(0);
        rig.player->nPlaySoung(list);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !rig.player->playShown(); }, 20000));
    }

    // Members are destroyed in reverse order, so the bus, declared last, closes its connections
    // and ends before the list and the player go.
    sonelle::testing::UiPlayer rig{engine::PlayerSettings{.SetMSN = 1}};
    PlaylistModel list;
    QString song;
    PrivateBus bus;
};

TEST_F(MprisServiceTest, TheCoverOfThePlayingSongIsPublishedAsArtUrl)
{
    MprisService service(*rig.player, {});
    // The spy must exist before start(), or it could miss the signal. A true result from start()
    // does not yet mean that the name was obtained; that comes later as the signal's first
    // argument.
    QSignalSpy named(&service, &MprisService::nameRequestFinished);
    ASSERT_TRUE(service.start(bus.connect(QStringLiteral("service"))));
    ASSERT_TRUE(named.wait(20000));
    ASSERT_TRUE(named.first().first().toBool());
    playFirstRow();

    QDBusConnection client = bus.connect(QStringLiteral("client"));
    const QString player = QStringLiteral("org.mpris.MediaPlayer2.Player");
    QVariantMap map = metadataOf(getProperty(client, player, QStringLiteral("Metadata")));
    EXPECT_EQ(map.value("xesam:title").toString(), "Song A");
    EXPECT_EQ(map.value("xesam:artist").toStringList(), QStringList{"Artist A"});
    // Before any cover is set the key is absent, not present with an empty value.
    EXPECT_FALSE(map.contains("mpris:artUrl"));

    // A picture for another song is not this song's.
    service.setCoverFile(QStringLiteral("/elsewhere/b.wav"), QStringLiteral("/tmp/b.jpg"));
    // The space in the name makes the encoding visible: the published address must contain
    // "cover%20one.jpg".
    const QString cover = rig.home.file(QStringLiteral("cover one.jpg"));
    service.setCoverFile(song, cover);
    map = metadataOf(getProperty(client, player, QStringLiteral("Metadata")));
    EXPECT_EQ(map.value("mpris:artUrl").toString(), QUrl::fromLocalFile(cover).toString(QUrl::FullyEncoded));

    EXPECT_EQ(getProperty(client, player, QStringLiteral("PlaybackStatus")).toString(), "Playing");
    EXPECT_EQ(getProperty(client, QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Identity")).toString(),
              "Sonelle");
}

TEST_F(MprisServiceTest, ASecondServiceFindsTheNameTakenAndTheFirstKeepsIt)
{
    MprisService first(*rig.player, {});
    QSignalSpy firstNamed(&first, &MprisService::nameRequestFinished);
    ASSERT_TRUE(first.start(bus.connect(QStringLiteral("first"))));
    ASSERT_TRUE(firstNamed.wait(20000));

    MprisService second(*rig.player, {});
    QSignalSpy secondNamed(&second, &MprisService::nameRequestFinished);
    // start() succeeds here too, since the bus connection works. The refusal shows only in the
    // signal, whose argument is false.
    ASSERT_TRUE(second.start(bus.connect(QStringLiteral("second"))));
    ASSERT_TRUE(secondNamed.wait(20000));
    EXPECT_FALSE(secondNamed.first().first().toBool());
    EXPECT_TRUE(first.registered());

    // Nothing was played in this test, so "Stopped" is the right answer, and getting one shows
    // that the first service still responds under the shared name.
    QDBusConnection client = bus.connect(QStringLiteral("client"));
    EXPECT_EQ(getProperty(client, QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("PlaybackStatus"))
                  .toString(),
              "Stopped");
}

TEST_F(MprisServiceTest, WithoutABusThePlayerGoesOn)
{
    MprisService service(*rig.player, {});
    // A QDBusConnection made from an unknown name is not connected, which start() reports at once
    // by returning false. The status is then read from the object directly, as there is no bus to
    // ask.
    EXPECT_FALSE(service.start(QDBusConnection(QStringLiteral("not connected"))));
    EXPECT_FALSE(service.registered());
    playFirstRow();
    EXPECT_EQ(service.playbackStatus(), "Playing");
}

}  // namespace
