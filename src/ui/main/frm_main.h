#pragma once

#include "core/startup.h"
#include "core/window_placement.h"
#include "playlist/added_songs.h"
#include "ui/controls/cls_tab_strip.h"
#include "ui/controls/cls_timer.h"
#include "ui/main/command_dispatcher.h"
#include "ui/main/hot_key_commands.h"
#include "ui/main/mode_pane.h"
#include "ui/main/tray_room.h"
#include "ui/main/window_keys.h"
#include "ui/options/frm_option.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>

namespace sonelle {

class FolderRoom;
class LyricsPanel;
class PlaylistCollection;
class PlaylistRoom;
class PlaylistSaver;
class clsHotKey;
class HotKeyRouter;
class SettingsStore;
class SizeGrip;
class SongInfoRoom;
class SpectrumView;
class StatusLine;
class TransportBar;

namespace engine {
class Player;
}

// The main window. It composes the rooms of the player (toolbar row, lyrics panel, mode
// tabs with their two split containers, status line with spectrum and size grip, tray),
// lays them out on every resize and routes commands between them and the player; the
// work of each room lives in its own class. UI thread only.
class frmMain : public QMainWindow {
    Q_OBJECT
public:
    // Everything handed in outlives the window.
    frmMain(Session& session, SettingsStore& settings, ShowRequest showRequest, engine::Player& player,
            PlaylistCollection& playlists, QWidget* parent = nullptr);
    ~frmMain() override;

    // Builds the window, restores its placement and playlists, stops the transport and
    // selects the stored mode; then the caller shows it with showStored(), which applies
    // the restored state and starts playing when AutoPlayer is on.
    void Form_Load();
    void showStored();
    // What the playlist room adds songs with (formats of the engine, the code page, the
    // audio library's length measure); set before Form_Load.
    void setAddOptions(const AddOptions& options, const QString& openFileFilter)
    {
        m_addOptions = options;
        m_openFileFilter = openFileFilter;
    }

    bool QuitRequested() const { return m_session.QuitRequested; }
    void setQuitRequested(bool quit) { m_session.QuitRequested = quit; }
    // The exit commands: quit for good (saving everything) rather than hide to the tray.
    void quit();

    // The playlists' changes written to their store files and PlayListCount/PlatListItem
    // set, waiting for the writes at most a second: for an exit that never reaches the
    // unload (the display connection lost). Nothing before Form_Load.
    void savePlaylistsNow();

    // Hides the window to the tray, or brings it back.
    void SwitchTray();
    // Lays the window out for its present size.
    void Form_Resize();

    CommandDispatcher& commands() { return m_commands; }
    TrayRoom& tray() { return m_tray; }
    WindowKeys& keys() { return m_keys; }
    HotKeyCommands& hotKeyCommands() { return m_hotKeyCommands; }
    // The options window while it is open.
    frmOption* options() const { return m_options; }
    ModePane& playlistPane() { return m_playlistPane; }
    ModePane& folderPane() { return m_folderPane; }
    // The song menu's "多媒體資訊": the tag editor for these files; unset, nothing.
    std::function<void(const QStringList& files)> showTagInfo;
    // The folder mode's tree and file list (after Form_Load).
    FolderRoom* folderRoom() const { return m_folderRoom.get(); }
    // The lyrics panel, the room of the lyrics lines.
    QWidget* picInfo() const { return m_picInfo; }
    LyricsPanel& lyrics() { return *m_lyrics; }
    // The song popup with its cover lookup (after Form_Load).
    SongInfoRoom& songInfo() { return *m_songInfo; }

signals:
    // Everything was saved and the window is gone for good: the process may end.
    void unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildRooms();
    void bindPlayer();
    void bindPlaylists();
    void restorePlacement();
    void restorePlaylists();
    void storePlaylistSettings();
    void TabStrip_Click();
    void showActivePlaylist();
    void tmrVis_Timer();
    void bindHotKeys();
    void showOptions();
    void applyOption(const QString& key, int value);
    bool Form_Unload();
    void savePlacementNow();
    int currentState() const;
    void updateWindowVisible();

    Session& m_session;
    SettingsStore& m_settings;
    ShowRequest m_showRequest;
    engine::Player& m_player;
    PlaylistCollection& m_playlists;
    AddOptions m_addOptions;
    QString m_openFileFilter;
    int m_restoredState = kStateNormal;
    bool m_unloaded = false;
    bool m_loaded = false;

    std::array<QMetaObject::Connection, 2> m_summaryConnections;  // to the active playlist

    QWidget* m_client;
    CommandDispatcher m_commands;
    std::unique_ptr<TransportBar> m_transport;
    QWidget* m_picInfo;
    std::unique_ptr<LyricsPanel> m_lyrics;
    QWidget* m_picTab;
    clsTabStrip m_tabStrip;
    ModePane m_playlistPane;
    ModePane m_folderPane;
    StatusLine* m_picTitle;
    StatusLine* m_picStatusBar;
    SpectrumView* m_ePic;
    SizeGrip* m_picBarSize;
    clsTimer m_tmrVis;
    TrayRoom m_tray;
    WindowKeys m_keys;
    HotKeyCommands m_hotKeyCommands;
    std::unique_ptr<clsHotKey> m_hotKeys;  // from Form_Load until the unload releases every hotkey
    std::unique_ptr<HotKeyRouter> m_hotKeyRouter;  // over m_hotKeys and m_keys, as long as m_hotKeys
    QPointer<frmOption> m_options;
    std::unique_ptr<SongInfoRoom> m_songInfo;
    // Last, so that it goes before the panes it lives in.
    std::unique_ptr<PlaylistRoom> m_playlistRoom;
    std::unique_ptr<FolderRoom> m_folderRoom;
    // From Form_Load; the playlists' store files follow every change through it.
    std::unique_ptr<PlaylistSaver> m_playlistSaver;
};

}  // namespace sonelle
