#pragma once

// The playlist mode as the main window lays it out: a shown window with the names pane
// on the left and the view pane on the right, a playlist collection and a real player
// core; the room is made once the test has set the collection up.

#include "playlist/playlist_collection.h"
#include "ui/playlist/playlist_room.h"
#include "ui_player.h"
#include "widget_input.h"

#include <memory>

namespace sonelle::testing {

struct PlaylistRoomWindow {
    PlaylistRoomWindow(int namesWidth, int viewWidth, int height) : shown(QSize(namesWidth + 10 + viewWidth, height))
    {
        namesHost = new QWidget(&shown.window);
        namesHost->setGeometry(0, 0, namesWidth, height);
        viewHost = new QWidget(&shown.window);
        viewHost->setGeometry(namesWidth + 10, 0, viewWidth, height);
        namesHost->show();
        viewHost->show();
    }

    void makeRoom() { room = std::make_unique<PlaylistRoom>(namesHost, viewHost, playlists, *core.player); }

    ShownWindow shown;
    QWidget* namesHost;
    QWidget* viewHost;
    UiPlayer core;
    PlaylistCollection playlists;
    std::unique_ptr<PlaylistRoom> room;
};

}  // namespace sonelle::testing
