#pragma once

#include <QObject>

#include <memory>

class QWidget;

namespace sonelle {

class PlaylistCollection;
class PlaylistNames;
class PlaylistView;

namespace engine {
class Player;
}

// The playlist mode of the main window: the names of the playlists in one pane and the
// active playlist's view in the other. The view always shows the collection's active
// playlist; rows dragged onto a name are copied to that playlist. UI thread only.
class PlaylistRoom : public QObject {
    Q_OBJECT
public:
    // The hosts, the collection and the player outlive the room.
    PlaylistRoom(QWidget* namesHost, QWidget* viewHost, PlaylistCollection& playlists, engine::Player& player,
                 QObject* parent = nullptr);
    ~PlaylistRoom() override;

    PlaylistNames& names() { return *m_names; }
    PlaylistView& view() { return *m_view; }

private:
    void showActive();
    void copyToName(int namesRow);

    PlaylistCollection& m_playlists;
    std::unique_ptr<PlaylistNames> m_names;
    std::unique_ptr<PlaylistView> m_view;
};

}  // namespace sonelle
