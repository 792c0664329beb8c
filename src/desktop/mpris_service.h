#pragma once

#include "desktop/mpris_values.h"
#include "desktop/song_notification.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <functional>

namespace sonelle {
class PlaylistCollection;
class PlaylistModel;
namespace engine {
class Player;
}
}  // namespace sonelle

namespace sonelle::desktop {

class MprisPlayer;
class MprisRoot;

// The player on the session bus as org.mpris.MediaPlayer2.sonelle: the object
// /org/mpris/MediaPlayer2 with the root and Player interfaces (MprisRoot, MprisPlayer).
// It reads the player's state, sends the transport commands through `runCommand` (the
// main window's command numbers, as the toolbar and the tray do) and announces every
// property change with one PropertiesChanged per interface, sent from the event loop
// after a burst of player signals, only for values that differ from those last sent.
//
// Transport control and the song's title, artist, album, address and picture are always
// offered. While the player's SetMSN is 1, each song that starts is also named in a
// desktop notification (SongNotification).
//
// UI thread only; nothing here waits on the bus (the name is requested asynchronously).
// Qt D-Bus gives the context of a call to the adaptors' slots through the object they
// serve, this one.
class MprisService : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    static constexpr char kServiceName[] = "org.mpris.MediaPlayer2.sonelle";
    static constexpr char kObjectPath[] = "/org/mpris/MediaPlayer2";

    // Set by the composition root; an empty hook makes its call do nothing.
    struct Hooks {
        std::function<void(int command)> runCommand;  // toolbar command numbers 3..8
        std::function<void()> raise;                  // the window to the front, also from the tray
        std::function<void()> quit;                   // saves everything and ends, as "結束"
        std::function<bool(const QString& uri)> openUri;  // false: not opened
    };

    // The player outlives the service.
    MprisService(engine::Player& player, Hooks hooks, QObject* parent = nullptr);
    ~MprisService() override;

    // Puts the object on `bus` and asks for the name. Without a bus, or when another
    // program holds the name, one line goes to stderr and the player goes on without
    // MPRIS; false when the object could not be put on the bus at all.
    bool start(QDBusConnection bus);
    // The name was granted (false before the bus answered).
    bool registered() const { return m_registered; }

    // Follows the active playlist of `playlists` for CanGoNext and the others.
    void followPlaylists(PlaylistCollection& playlists);

    // The picture found for a song (a local image file, e.g. written to the runtime
    // folder); published as mpris:artUrl while that song plays. Calls for a song that no
    // longer plays are ignored; an empty file clears the picture.
    void setCoverFile(const QString& songFile, const QString& imageFile);

    // --- for the adaptors ---
    QString playbackStatus() const;
    int loopIndex() const;
    void setLoopIndex(int loopIndex);
    QVariantMap metadata() const;
    double volume() const;
    void setVolume(int volume);
    qint64 positionUs() const;
    bool canGoNext() const;
    bool canPlay() const;
    bool canPause() const;
    bool canSeek() const;
    void runCommand(int command);
    void seekTo(qint64 positionUs);
    QString trackId() const;
    qint64 lengthUs() const;
    void raise();
    void quit();
    bool openUri(const QString& uri);
    QStringList uriSchemes() const;
    QStringList mimeTypes() const;
    // Answers the D-Bus call being served with an error (nothing outside a call).
    void refuseCall(QDBusError::ErrorType type, const QString& message);

signals:
    // The bus answered the name request.
    void nameRequestFinished(bool granted);

private:
    void scheduleRefresh();
    void refresh();
    // The one place PropertiesChanged is sent from.
    void announce(const QString& interface, const QVariantMap& changed);
    QVariantMap playerProperties() const;
    QVariantMap rootProperties() const;
    void sendChanged(const QString& interface, const QVariantMap& now, QVariantMap& last);
    MprisSong song() const;
    void watchList(PlaylistModel* list);

    engine::Player& m_player;
    Hooks m_hooks;
    MprisRoot* m_root;
    MprisPlayer* m_playerAdaptor;
    QDBusConnection m_bus;
    bool m_onBus = false;
    bool m_registered = false;
    QTimer m_refreshTimer;
    QVariantMap m_lastPlayer;
    QVariantMap m_lastRoot;
    QString m_coverSong;   // the song file the cover belongs to
    QString m_coverFile;
    QPointer<PlaylistModel> m_watched;
    QMetaObject::Connection m_watchedRows;
    SongNotification m_notification;
    quint64 m_songSeen = 0;  // the serial of the last song start looked at for the notice
};

}  // namespace sonelle::desktop
