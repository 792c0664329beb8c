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
// command line): a file: URI of a regular file whose extension is one of
// `supportedExtensions` (the engine's ".MP3.OGG." list), or an http, https, mms, mmsh or
// mmst address. It is added at the end of the active playlist and, with `play`, played
// (marked). False, with nothing added or marked, for anything else (a text file, a
// folder, /etc/passwd). UI thread.
bool openUriInPlaylist(const QString& uri, const QString& supportedExtensions, PlaylistCollection& playlists,
                       engine::Player& player, bool play = true);

// A command-line argument as such a URI: an existing file's path (relative to the working
// folder) as a file: URI, or a URI of those schemes as it is; empty for anything else
// (the values of Qt's own options, such as ":1" after -display).
QString uriOfArgument(const QString& argument);

// Hands URIs to the player that already runs, through its MPRIS OpenUri on the session
// bus; the last one given plays. False when one was not taken (no bus, no player on it,
// or refused). Blocks on the bus: for a process without a window.
bool forwardUris(const QStringList& uris);

}  // namespace sonelle::desktop
