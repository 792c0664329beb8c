/*
 * Sends a song to the desktop's notification service and keeps the id that comes back, which the
 * next call passes on as the notice to replace. The id changes only when an answer arrives, so a
 * second show() made before then still carries the older one.
 */
#include "desktop/song_notification.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

namespace sonelle::desktop {
namespace {

// The server's own default display time.
constexpr int kServerTimeout = -1;

}  // namespace

void SongNotification::show(const MprisSong& song)
{
    if (!m_bus.isConnected() || song.title.isEmpty())
        return;
    // Empty parts are dropped before joining, so an artist without an album leaves no dangling
    // dash.
    QStringList about;
    for (const QString& part : {song.artist, song.album})
        if (!part.isEmpty())
            about.append(part);
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("sonelle"));
    hints.insert(QStringLiteral("category"), QStringLiteral("x-sonelle.now-playing"));
    hints.insert(QStringLiteral("transient"), true);
    if (!song.coverFile.isEmpty())
        hints.insert(QStringLiteral("image-path"), QUrl::fromLocalFile(song.coverFile).toString(QUrl::FullyEncoded));

    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The order and types must match Notify's signature, susssasa{sv}i; m_shownId therefore has to
    // stay an unsigned int.
    call << QStringLiteral("Sonelle") << m_shownId << QStringLiteral("audio-x-generic") << song.title
         << about.join(QStringLiteral(" — ")) << QStringList() << hints << kServerTimeout;
    // The watcher is a child of this object, which is also the connection's context, so an answer
    // still pending at destruction never reaches the lambda.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answered) {
        answered->deleteLater();
        const QDBusPendingReply<uint> reply = *answered;
        // After an error the previous id is kept for the next call.
        if (!reply.isError())
            m_shownId = reply.value();
    });
}

}  // namespace sonelle::desktop
