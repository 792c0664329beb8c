#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace sonelle {

class CommandDispatcher;
class PlaylistCollection;

namespace engine {
class Player;
}

// The 22 commands of the global hotkeys, by the name a hotkey is registered under
// ("1" .. "22"; any other name does nothing):
//   1-5 play, pause, stop, previous, next and 9 exit, 10 the equalizer: the toolbar's
//   commands; 6/7 the saved volume +5/-5 (kept within 0..100); 8 mute on/off;
//   11/12/13 the play mode 2/4/5 in memory only (the settings file keeps the old one);
//   14 folder mode; 15/16/17 add files, add a folder, open an address (the open menu's
//   items); 18 clear the active playlist (in either mode); 19 search, 20 search next,
//   21 select every row, 22 clear the selection: these four only in playlist mode with
//   rows in the active playlist.
// The rooms that own a command's work set its hook; an empty hook does nothing. UI
// thread only.
class HotKeyCommands : public QObject {
    Q_OBJECT
public:
    // Everything handed in outlives the object.
    HotKeyCommands(CommandDispatcher& commands, engine::Player& player, PlaylistCollection& playlists,
                   QObject* parent = nullptr);

    // The clsHotKey event: runs the command of that name.
    void HotKey(const QString& name);

    // Selects the folder-mode tab, as a click on it would.
    std::function<void()> showFolderMode;
    // The search dialog on the active playlist, and find-next with the last search text
    // (which does nothing without one).
    std::function<void()> openSearch;
    std::function<void()> findNext;

private:
    bool onNonEmptyPlaylist() const;

    CommandDispatcher& m_commands;
    engine::Player& m_player;
    PlaylistCollection& m_playlists;
};

}  // namespace sonelle
