/*
 * Carries a file or stream address from a command line or another program into the active
 * playlist. uriOfArgument makes a URI from an argument, forwardUris passes URIs to a running
 * player over the session bus, and openUriInPlaylist decides whether one is accepted and adds it.
 * The first two do not look at file extensions; that test is made only on acceptance.
 */
#include "desktop/uri_opener.h"

#include "desktop/mpris_service.h"
#include "engine/player.h"
#include "playlist/playlist_collection.h"
#include "playlist/playlist_import.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QUrl>

namespace sonelle::desktop {

namespace {

// Compares exactly, so callers pass the scheme in lower case.
bool isStreamScheme(const QString& scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mms")
           || scheme == QLatin1String("mmsh") || scheme == QLatin1String("mmst");
}

}  // namespace

bool openUriInPlaylist(const QString& uri, const QString& supportedExtensions, PlaylistCollection& playlists,
                       engine::Player& player, bool play)
{
    PlaylistModel* list = playlists.Active();
    // Strict mode makes a malformed address invalid, where the tolerant mode would repair it, for
    // instance a stray percent sign.
    const QUrl url(uri, QUrl::StrictMode);
    if (!list || !url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    clsItem song;
    if (scheme == QLatin1String("file")) {
        const QFileInfo file(url.toLocalFile());
        // A song the player can play: a regular file with one of the engine's extensions.
        // Whether another file decodes is not probed here, on the window thread.
        if (!url.host().isEmpty() || !file.isFile()
            || !HasExtension(file.fileName(), kAudioExtensions, supportedExtensions))
            return false;
        song.File = file.absoluteFilePath();
        // Only the last suffix goes: "a.b.mp3" gets the title "a.b".
        song.Title = file.completeBaseName();
    } else if (isStreamScheme(scheme)) {
        if (url.host().isEmpty())
            return false;
        song.File = uri;
        song.Title = uri;
        song.Http = 1;
    } else {
        return false;
    }
    list->AddFile(song);
    if (play) {
        // The count is read after adding, so with three songs before, the new one is row 3. The
        // row is marked first because nPlaySoung is given the list but no row.
        list->setPlaying(list->ListCount() - 1);
        player.nPlaySoung(*list);
    }
    return true;
}

QString uriOfArgument(const QString& argument)
{
    // Files are tried before addresses, so an existing file whose name reads like a URI is still
    // taken as a file.
    const QFileInfo file(argument);
    if (file.isFile())
        return QUrl::fromLocalFile(file.absoluteFilePath()).toString(QUrl::FullyEncoded);
    const QUrl url(argument, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && ((scheme == QLatin1String("file") && url.host().isEmpty()) || isStreamScheme(scheme)))
        return argument;
    return {};
}

bool forwardUris(const QStringList& uris)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusInterface player(QString::fromLatin1(MprisService::kServiceName), QString::fromLatin1(MprisService::kObjectPath),
                          QStringLiteral("org.mpris.MediaPlayer2.Player"), bus);
    bool all = true;
    // The call stands left of && so that each URI is sent even after an earlier one failed. An
    // empty list gives true once the bus is connected.
    for (const QString& uri : uris)
        all = player.call(QStringLiteral("OpenUri"), uri).type() == QDBusMessage::ReplyMessage && all;
    return all;
}

}  // namespace sonelle::desktop
