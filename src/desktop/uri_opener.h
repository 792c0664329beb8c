#pragma once

#include <QString>

namespace sonelle {
class PlaylistCollection;
namespace engine {
class Player;
}
}  // namespace sonelle

namespace sonelle::desktop {

// What another program asks the player to open (MPRIS OpenUri, files given on the
// command line): a file: URI of an existing file, or an http, https, mms, mmsh or mmst
// address. It is added at the end of the active playlist and, with `play`, played. False,
// with nothing changed, for anything else. UI thread.
bool openUriInPlaylist(const QString& uri, PlaylistCollection& playlists, engine::Player& player, bool play = true);

// A command-line argument as such a URI: an existing file's path (relative to the working
// folder) as a file: URI, or a URI of those schemes as it is; empty for anything else
// (the values of Qt's own options, such as ":1" after -display).
QString uriOfArgument(const QString& argument);

// Hands URIs to the player that already runs, through its MPRIS OpenUri on the session
// bus; the last one given plays. False when one was not taken (no bus, no player on it,
// or refused). Blocks on the bus: for a process without a window.
bool forwardUris(const QStringList& uris);

}  // namespace sonelle::desktop
