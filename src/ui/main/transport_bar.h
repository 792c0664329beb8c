#pragma once

#include "ui/controls/cls_toolbar.h"
#include "ui/controls/cls_track_bar.h"

#include <QObject>

class QWidget;

namespace sonelle {

class CommandDispatcher;
struct MainLayout;

namespace engine {
class Player;
}

// The toolbar row of the main window: the toolbar, the position slider, the mute bar and
// the volume slider, each in its own box. The buttons go to the command dispatcher, the
// sliders and the mute bar to the player; the player's state comes back by its signals
// (play or pause button, slider range and position, volume, mute). UI thread only.
class TransportBar : public QObject {
    Q_OBJECT
public:
    TransportBar(QWidget* window, engine::Player& player, CommandDispatcher& commands, QObject* parent = nullptr);
    ~TransportBar() override;

    void place(const MainLayout& layout);

    clsToolbar& ToolBar() { return m_toolBar; }
    clsToolbar& ToolMuteBar() { return m_muteBar; }
    clsTrackBar& SliderH() { return m_position; }
    clsTrackBar& SliderVolH() { return m_volume; }

private:
    void buildToolbar();
    void buildMuteBar();
    void buildSliders();
    void bindPlayer();

    engine::Player& m_player;
    CommandDispatcher& m_commands;
    QWidget* m_picToolbar;
    QWidget* m_picSliderH;
    QWidget* m_picToolMutebar;
    QWidget* m_picSliderVolH;
    clsToolbar m_toolBar;
    clsToolbar m_muteBar;
    clsTrackBar m_position;
    clsTrackBar m_volume;
};

}  // namespace sonelle
