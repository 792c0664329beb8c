#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace sonelle {

class PlaylistCollection;

namespace engine {
class Player;
}

// The main window's own keys on the active playlist: Ctrl+N clears the selection,
// Ctrl+A selects every row, Ctrl+F opens the search, F3 finds the next match. They act
// while the window is active, in playlist mode and on a playlist with rows; keys typed
// into other programs are never seen. UI thread only.
class WindowKeys : public QObject {
    Q_OBJECT
public:
    WindowKeys(QWidget* window, engine::Player& player, PlaylistCollection& playlists, QObject* parent = nullptr);

    // Set by the playlist room: the search dialog, and find-next with the last search.
    std::function<void()> openSearch;
    std::function<void()> findNext;

private:
    bool applies() const;

    engine::Player& m_player;
    PlaylistCollection& m_playlists;
};

}  // namespace sonelle
