/*
 * Puts the player on the session bus, answers the adaptors' questions from live player state and
 * announces what changed. Signals from the player and the active list do not send anything
 * themselves: they start a timer, and its refresh compares the current properties with the last
 * snapshot and sends the differences. Nothing is refreshed until start() has registered the
 * object, and refreshing ends again if the bus name is refused. Actions go either straight to the
 * player or through the hooks, which may be left empty.
 */
#include "desktop/mpris_service.h"

#include "desktop/mpris_player.h"
#include "desktop/mime_types.h"
#include "desktop/mpris_root.h"
#include "engine/player.h"
#include "engine/stream_queries.h"
#include "playlist/playlist_collection.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sonelle::desktop {

namespace {

constexpr qint64 kUsPerSecond = 1'000'000;
// While a song plays, the state is also looked at once a second: a stream's title and
// the folder list change without a signal of the player.
constexpr int kPollMs = 1000;
// RequestName: fail rather than wait in the queue; the answers that give the name.
constexpr uint kDoNotQueue = 4;
// Both answers mean that the name is ours; anything else counts as taken.
constexpr uint kPrimaryOwner = 1;
constexpr uint kAlreadyOwner = 4;

const QString kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

}  // namespace

// The two adaptors are made here because registerObject() in start() exports the adaptor children
// of this object. Until start() is given a real bus, m_bus is just an unconnected placeholder.
MprisService::MprisService(engine::Player& player, Hooks hooks, QObject* parent)
    : QObject(parent),
      m_player(player),
      m_hooks(std::move(hooks)),
      m_root(new MprisRoot(this)),
      m_playerAdaptor(new MprisPlayer(this)),
      m_bus(QString())
{
    // With a single shot of 0 ms, a burst of signals in one turn of the event loop ends in one
    // refresh, after the player has finished changing.
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(0);
    connect(&m_refreshTimer, &QTimer::timeout, this, &MprisService::refresh);

    using engine::Player;
    // These signals share one signature, which lets a single list hold them; the others carry
    // different arguments and are connected one by one.
    for (auto signal : {&Player::stopped, &Player::songStarted, &Player::layoutRequested})
        connect(&player, signal, this, &MprisService::scheduleRefresh);
    connect(&player, &Player::playShownChanged, this, &MprisService::scheduleRefresh);
    connect(&player, &Player::volumeChanged, this, &MprisService::scheduleRefresh);
    connect(&player, &Player::loopIndexChanged, this, &MprisService::scheduleRefresh);
    connect(&player, &Player::positionEnabledChanged, this, &MprisService::scheduleRefresh);
    connect(&player, &Player::positionRangeChanged, this, &MprisService::scheduleRefresh);
    connect(&player, &Player::captionChanged, this, &MprisService::scheduleRefresh);
    connect(&player, &Player::timersEnabledChanged, this, &MprisService::scheduleRefresh);
    // A jump is sent at once and not through refresh(), as Position is not among the compared
    // properties. The seconds count from the start of the range: with a minimum of 30, a seek to
    // 45 is announced as 15,000,000 µs.
    connect(&player, &Player::seeked, this, [this](int seconds) {
        emit m_playerAdaptor->Seeked(qint64(seconds - m_player.positionMinimum()) * kUsPerSecond);
    });
}

MprisService::~MprisService()
{
    // m_onBus is already false when the name was refused, as the object was taken off the bus
    // then. The name is given back only if it was obtained.
    if (m_onBus) {
        m_bus.unregisterObject(QString::fromLatin1(kObjectPath));
        if (m_registered)
            m_bus.unregisterService(QString::fromLatin1(kServiceName));
    }
}

// True means only that the object is on the bus. Whether the name was obtained is known later and
// told by nameRequestFinished, so a caller that needs the name must wait for that signal.
bool MprisService::start(QDBusConnection bus)
{
    m_bus = bus;
    m_notification.setBus(bus);
    if (!bus.isConnected()) {
        std::fputs("sonelle: no session bus; media controls (MPRIS) are off\n", stderr);
        return false;
    }
    // The object goes up before the name is asked for, so a client that sees the name appear finds
    // the object already there.
    if (!bus.registerObject(QString::fromLatin1(kObjectPath), this, QDBusConnection::ExportAdaptors)) {
        std::fprintf(stderr, "sonelle: cannot put %s on the session bus; media controls (MPRIS) are off\n",
                     kObjectPath);
        return false;
    }
    m_onBus = true;
    // The starting snapshot: the first refresh then announces only what has changed since now, not
    // every property.
    m_lastRoot = rootProperties();
    m_lastPlayer = playerProperties();

    // Asked without blocking, so a slow bus does not hold up the window.
    const QDBusPendingCall call = bus.interface()->asyncCall(QStringLiteral("RequestName"),
                                                            QString::fromLatin1(kServiceName), kDoNotQueue);
    // The watcher is a child of this object and the handler is bound to it, so no answer arrives
    // after destruction.
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answered) {
        answered->deleteLater();
        const QDBusPendingReply<uint> reply = *answered;
        m_registered = !reply.isError() && (reply.value() == kPrimaryOwner || reply.value() == kAlreadyOwner);
        if (!m_registered) {
            std::fprintf(stderr, "sonelle: %s is taken on the session bus; media controls (MPRIS) are off\n",
                         kServiceName);
            m_bus.unregisterObject(QString::fromLatin1(kObjectPath));
            // Stops later refreshes; one that is already waiting in the timer returns at its first
            // test.
            m_onBus = false;
        }
        emit nameRequestFinished(m_registered);
    });
    return true;
}

void MprisService::followPlaylists(PlaylistCollection& playlists)
{
    const auto follow = [this, &playlists] {
        watchList(playlists.Active());
        scheduleRefresh();
    };
    connect(&playlists, &PlaylistCollection::activeChanged, this, follow);
    // activeChanged tells only of later switches, so the list that is active now is taken up by
    // hand.
    follow();
}

void MprisService::watchList(PlaylistModel* list)
{
    if (list == m_watched)
        return;
    // Rows of the list left behind must no longer cause refreshes. A null list just ends the
    // watching.
    disconnect(m_watchedRows);
    m_watched = list;
    if (list)
        m_watchedRows = connect(list, &PlaylistModel::rowsChanged, this, &MprisService::scheduleRefresh);
}

void MprisService::setCoverFile(const QString& songFile, const QString& imageFile)
{
    // A cover lookup can finish after the next song has started; its late result is dropped here.
    if (songFile != m_player.playingSong().File)
        return;
    m_coverSong = songFile;
    m_coverFile = imageFile;
    scheduleRefresh();
}

// --- state ---

QString MprisService::playbackStatus() const
{
    // Paused is tested first because playShown() alone tells only Stopped from Playing.
    if (m_player.Paused())
        return QStringLiteral("Paused");
    return m_player.playShown() ? QStringLiteral("Stopped") : QStringLiteral("Playing");
}

int MprisService::loopIndex() const
{
    return m_player.LoopIndex();
}

void MprisService::setLoopIndex(int loopIndex)
{
    // Setting the mode it already has is skipped, so a client repeating a value causes no work in
    // the player.
    if (loopIndex != m_player.LoopIndex())
        m_player.setLoopIndex(loopIndex);
}

MprisSong MprisService::song() const
{
    MprisSong song;
    // A stopped player reports an empty song, even if playingSong() still holds the last one.
    if (playbackStatus() == QLatin1String("Stopped"))
        return song;
    const clsItem& item = m_player.playingSong();
    song.serial = m_player.songSerial();
    song.stream = item.Http != 0;
    // A stream's title is what it plays now; a file's is its row's title.
    const QString& current = m_player.CurrentTitle();
    // For a station row titled "Radio" that now sends "Song X", the title is "Song X"; for a file
    // the row's title wins. Each falls back on the other when empty.
    if (song.stream)
        song.title = current.isEmpty() ? item.Title : current;
    else
        song.title = item.Title.isEmpty() ? current : item.Title;
    song.artist = item.Artist;
    song.album = item.Album;
    song.location = item.File;
    // A stream has no known end, so 0 stands for no length.
    song.lengthUs = song.stream ? 0 : lengthUs();
    // The cover is tied to its song's file, so the picture of the previous song is not shown while
    // the new one's is still being looked up.
    if (m_coverSong == item.File)
        song.coverFile = m_coverFile;
    return song;
}

QVariantMap MprisService::metadata() const
{
    return mprisMetadata(song());
}

QString MprisService::trackId() const
{
    return mprisTrackId(song().serial);
}

qint64 MprisService::lengthUs() const
{
    // Widened before multiplying: in 32 bits the product would overflow from 2148 s on, about 36
    // minutes.
    return qint64(m_player.positionMaximum() - m_player.positionMinimum()) * kUsPerSecond;
}

double MprisService::volume() const
{
    // Percent to the 0..1 scale of MPRIS: 45 becomes 0.45.
    return m_player.SavedVolume() / 100.0;
}

void MprisService::setVolume(int volume)
{
    if (volume != m_player.SavedVolume())
        m_player.SetVolume(volume);
}

qint64 MprisService::positionUs() const
{
    if (playbackStatus() == QLatin1String("Stopped"))
        return 0;
    const double seconds = engine::PositionSeconds(m_player.library(), m_player.state().Channel);
    // A file's range may begin partway into the channel: with a minimum of 180, a channel at 200 s
    // is 20 s into the song. The clamp below covers a channel that is still before that start.
    const double fromStart = seconds - (m_player.IsStream() ? 0 : m_player.positionMinimum());
    return std::max<qint64>(0, qint64(std::llround(fromStart * kUsPerSecond)));
}

bool MprisService::canGoNext() const
{
    return m_player.commandRows() > 0;
}

bool MprisService::canPlay() const
{
    // A paused song can be resumed even when the list has no rows left.
    return m_player.Paused() || m_player.commandRows() > 0;
}

bool MprisService::canPause() const
{
    return playbackStatus() == QLatin1String("Playing");
}

bool MprisService::canSeek() const
{
    // An empty range is refused too, as there is nowhere to seek to.
    return playbackStatus() != QLatin1String("Stopped") && !m_player.IsStream() && m_player.positionEnabled()
           && m_player.positionMaximum() > m_player.positionMinimum();
}

// --- actions ---

void MprisService::runCommand(int command)
{
    if (m_hooks.runCommand)
        m_hooks.runCommand(command);
}

void MprisService::seekTo(qint64 positionUs)
{
    // The player seeks in whole seconds of its position range.
    const qint64 seconds = (positionUs + kUsPerSecond / 2) / kUsPerSecond;
    // Adding half a second rounds to the nearest one: 12,600,000 µs becomes 13 s. The cap at the
    // length keeps the target within the range and the value small enough for int.
    m_player.SeekTo(m_player.positionMinimum() + int(std::min<qint64>(seconds, lengthUs() / kUsPerSecond)));
}

void MprisService::raise()
{
    if (m_hooks.raise)
        m_hooks.raise();
}

void MprisService::quit()
{
    // After the reply to Quit has gone out.
    if (m_hooks.quit)
        QTimer::singleShot(0, this, [this] { m_hooks.quit(); });
}

bool MprisService::openUri(const QString& uri)
{
    // Without a hook this is false as well, and MprisPlayer::OpenUri then sends its error.
    return m_hooks.openUri && m_hooks.openUri(uri);
}

QStringList MprisService::uriSchemes() const
{
    // Without a way to open addresses none are advertised, here and in mimeTypes().
    if (!m_hooks.openUri)
        return {};
    return {QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mms"),
            QStringLiteral("mmsh"), QStringLiteral("mmst")};
}

QStringList MprisService::mimeTypes() const
{
    if (!m_hooks.openUri)
        return {};
    return QString::fromLatin1(kMimeTypes).split(u';', Qt::SkipEmptyParts);
}

void MprisService::refuseCall(QDBusError::ErrorType type, const QString& message)
{
    // An error reply needs a D-Bus call to answer; when called from inside the program there is
    // none.
    if (calledFromDBus())
        sendErrorReply(type, message);
}

// --- announcing changes ---

void MprisService::scheduleRefresh()
{
    // Also cuts short a pending poll.
    if (m_onBus && (!m_refreshTimer.isActive() || m_refreshTimer.interval() != 0))
        m_refreshTimer.start(0);
}

// CanQuit, CanRaise and HasTrackList are fixed values that cannot change, so they are not
// compared.
QVariantMap MprisService::rootProperties() const
{
    return {{QStringLiteral("Identity"), m_root->Identity()},
            {QStringLiteral("DesktopEntry"), m_root->DesktopEntry()},
            {QStringLiteral("SupportedUriSchemes"), uriSchemes()},
            {QStringLiteral("SupportedMimeTypes"), mimeTypes()}};
}

// CanGoPrevious is filled from canGoNext(), as in its getter in MprisPlayer; the two must agree,
// or clients would be told one value and read another. Rate and CanControl are constant and left
// out.
QVariantMap MprisService::playerProperties() const
{
    // Position is left out: MPRIS clients read it, and hear of jumps through Seeked.
    return {{QStringLiteral("PlaybackStatus"), playbackStatus()},
            {QStringLiteral("LoopStatus"), loopStatusOf(loopIndex())},
            {QStringLiteral("Shuffle"), shuffleOf(loopIndex())},
            {QStringLiteral("Metadata"), metadata()},
            {QStringLiteral("Volume"), volume()},
            {QStringLiteral("CanGoNext"), canGoNext()},
            {QStringLiteral("CanGoPrevious"), canGoNext()},
            {QStringLiteral("CanPlay"), canPlay()},
            {QStringLiteral("CanPause"), canPause()},
            {QStringLiteral("CanSeek"), canSeek()}};
}

// The single place where changes are sent: it shows the notice for a new song, compares both
// interfaces with their snapshots and arranges the next poll.
void MprisService::refresh()
{
    if (!m_onBus)
        return;
    // A song that started while the notice was off is not announced later.
    if (const MprisSong now = song(); now.serial != m_songSeen) {
        m_songSeen = now.serial;
        if (m_player.SetMSN() == 1)
            m_notification.show(now);
    }
    sendChanged(kRootInterface, rootProperties(), m_lastRoot);
    sendChanged(kPlayerInterface, playerProperties(), m_lastPlayer);
    // Polling goes on only while playing; otherwise the next signal wakes it. The interval of 1000
    // is also how scheduleRefresh() tells a poll from a refresh that is already due.
    if (playbackStatus() == QLatin1String("Playing"))
        m_refreshTimer.start(kPollMs);
}

// Sends the entries of now that differ from last, then makes now the new snapshot. If only the
// volume went from 0.5 to 0.6, the message holds Volume alone; with no difference nothing is sent.
void MprisService::sendChanged(const QString& interface, const QVariantMap& now, QVariantMap& last)
{
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        // A key that last lacks yields an invalid QVariant, so a new entry counts as changed.
        if (last.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    last = now;
    if (!changed.isEmpty())
        announce(interface, changed);
}

void MprisService::announce(const QString& interface, const QVariantMap& changed)
{
    QDBusMessage message = QDBusMessage::createSignal(QString::fromLatin1(kObjectPath),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("PropertiesChanged"));
    // The signal takes three arguments. The last lists properties whose new value clients must
    // fetch themselves; it is empty because the values are sent along.
    message << interface << changed << QStringList();
    m_bus.send(message);
}

}  // namespace sonelle::desktop
