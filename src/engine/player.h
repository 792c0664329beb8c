#pragma once

#include "audio/library.h"
#include "engine/play_order.h"
#include "engine/player_state.h"
#include "playlist/cls_song_array.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace sonelle {
class DisplayTitles;
class PlaylistModel;
}

namespace sonelle::engine {

class NowPlayingNotice;

// The settings the player starts with; the composition root reads them from the settings
// file. Volume and play-mode changes are written back to `settingsFile`, key by key.
struct PlayerSettings {
    int SavedVolume = 15;  // 0..100
    int LoopIndex = 1;     // play mode 1..5
    int Lyric = 0;         // 1: load lyrics beside the files that play
    int SetMSN = 0;        // 1: send the now-playing notice
    QString settingsFile;  // empty: nothing is written
};

// What the player calls outside itself. Every member may be left empty.
struct PlayerHooks {
    // Attaches the effects to a new tempo stream (the equalizer's SetFX).
    std::function<void(audio::Handle channel)> setFx;
    // Opens an internet address as a decode stream; 0 when it cannot be opened within the
    // network time-out. Empty: the audio library's streamCreateUrl.
    std::function<audio::Handle(audio::Library&, const QString& address)> openUrl;
    // The waits of the cross-fade, pause and stop; WaitPumping when empty. A test with a
    // manual clock renders the audio of the wait instead.
    std::function<void(int ms)> wait;
};

// The player core: opens tracks and streams, runs the transport and the playback clock
// and decides the play order, on the active playlist or the folder list. It owns the
// stream handles, the transport state and the song timer; the windows bind to its signals
// and call its commands. UI thread only.
class Player : public QObject {
    Q_OBJECT

public:
    // The mode tabs of the main window.
    enum ModeTab { kPlaylistMode = 1, kFolderMode = 2 };

    Player(audio::Library& library, PlayerSettings settings, QObject* parent = nullptr);
    ~Player() override;

    void setHooks(PlayerHooks hooks) { m_hooks = std::move(hooks); }
    // The display titles (caption, tray tip, cover hand-over); optional.
    void setDisplayTitles(DisplayTitles* titles) { m_titles = titles; }
    void setNowPlaying(NowPlayingNotice* notice) { m_notice = notice; }

    // The lists the commands work on; either may be null.
    void setActivePlaylist(PlaylistModel* playlist) { m_playlist = playlist; }
    void setFolderList(PlaylistModel* folder) { m_folder = folder; }
    void setModeTab(int tab) { m_modeTab = tab; }
    int modeTab() const { return m_modeTab; }
    // Whether the main window shows (the clock draws only then).
    void setWindowVisible(bool visible) { m_windowVisible = visible; }

    // --- state ---
    const PlayerState& state() const { return m_state; }
    audio::Library& library() const { return m_library; }
    bool Paused() const { return m_paused; }
    bool Muted() const { return m_muted; }
    bool IsStream() const { return m_isStream; }
    const QString& StatusSuffix() const { return m_statusSuffix; }
    const QString& CurrentTitle() const { return m_currentTitle; }
    int SavedVolume() const { return m_settings.SavedVolume; }
    int VolumeStep() const { return m_volumeStep; }
    int LoopIndex() const { return m_settings.LoopIndex; }
    bool LyricsShown() const { return m_lyricsShown; }
    const clsSongArray& LyricLines() const { return m_lyricLines; }
    double LyricOffset() const { return m_lyricOffset; }
    PlayOrder& playOrder() { return m_order; }
    bool clockRunning() const { return m_songTimer.isActive(); }
    int positionMinimum() const { return m_posMin; }
    int positionMaximum() const { return m_posMax; }
    int positionValue() const { return m_posValue; }
    bool positionEnabled() const { return m_posEnabled; }
    bool playShown() const { return m_playShown; }
    const QString& statusText() const { return m_status; }

    // --- opening ---
    // A local file, a CD track or a CUE segment start..end (whole seconds; end 0 = the
    // whole file). On success Channel holds the new stream, which fades in over 1 s while
    // the previous one fades out and is freed; a missing or undecodable file changes
    // nothing.
    void OpenFileTrack(const QString& path, int start, int end);
    // An internet stream; `list` is the playlist whose playing row gets the station name.
    void OpenUrlStream(const QString& address, PlaylistModel* list);

    // --- transport (toolbar commands 3, 4, 5; the sliders; the mute bar) ---
    void PlayOrResume();
    void PausePlayback();
    void StopPlayback(bool fade);
    void SeekTo(int seconds);
    void SetVolume(int volume);
    void SetMute(int button);  // 1 "靜音", 2 "解除靜音"
    // The play-mode menu: keeps and writes LoopIndex.
    void setLoopIndex(int loopIndex);

    // --- play order ---
    // Plays the playing row of a playlist (else its first selected row).
    void nPlaySoung(PlaylistModel& list);
    void nPrevTrkSoung(PlaylistModel& list, bool random);
    void nNextTrkSoung(PlaylistModel& list, bool random);
    // Plays a row of the folder list (nothing for a row it does not have); a file that
    // is gone stops playback.
    void playFolderRow(int row);
    // The toolbar command numbers 3 play, 4 pause, 5 stop, 6 previous, 7 next, 8 random.
    void runCommand(int command);

    // One tick of the song timer (every 1000 ms while playing).
    void tick();

signals:
    void captionChanged(const QString& caption);
    void trayTipChanged(const QString& tip);
    void statusChanged(const QString& text);
    void positionRangeChanged(int minimum, int maximum);
    void positionChanged(int seconds);
    void positionEnabledChanged(bool enabled);
    // True: the play button shows (stopped or paused); false: the pause button.
    void playShownChanged(bool playShown);
    void lyricsShownChanged(bool shown);
    // The lyrics lines appeared or disappeared: the main window lays itself out again.
    void layoutRequested();
    // The clock of a local track, each tick, for the lyrics display.
    void clockTicked(double positionSeconds);
    // The spectrum timer follows the song timer.
    void timersEnabledChanged(bool enabled);
    void volumeChanged(int volume);
    void mutedChanged(bool muted);
    // Folder mode: the row that plays, to be stored as LastSong.
    void lastSongChanged(int row);

private:
    void wait(int ms);
    void setTimers(bool on);
    void setPlayShown(bool playShown);
    void setPositionRange(int minimum, int maximum);
    void setPosition(int seconds);
    void setPositionEnabled(bool enabled);
    void setStatus(const QString& text);
    void setLyricsShown(bool shown);
    void setCaptionAndTip(const QString& caption, const QString& tip);
    // Makes `source` the playing source: the handle moves and the tempo stream. False
    // when the tempo stream cannot be made (the previous stream goes on as Channel).
    bool takeSource(audio::Handle source);
    // Starts Channel with a 1 s fade-in and fades the previous stream out over 1 s.
    void startAndCrossFade();
    void switchTransportOn();
    // A step of the play order, then the row it selected plays.
    void stepAndPlay(PlaylistModel& list, bool random, bool backwards);
    // Runs the command the play mode names; false when the mode names none.
    bool endOfTrack();
    void writeSetting(const QString& key, int value);
    float targetVolume(int volume) const { return m_muted ? 0.0f : float(volume) / 100.0f; }

    audio::Library& m_library;
    PlayerSettings m_settings;
    PlayerHooks m_hooks;
    DisplayTitles* m_titles = nullptr;
    NowPlayingNotice* m_notice = nullptr;
    PlaylistModel* m_playlist = nullptr;
    PlaylistModel* m_folder = nullptr;
    int m_modeTab = kPlaylistMode;
    bool m_windowVisible = true;

    PlayerState m_state;
    PlayOrder m_order;
    bool m_paused = false;
    bool m_muted = false;
    bool m_isStream = false;
    QString m_statusSuffix;
    QString m_currentTitle;
    int m_volumeStep = 0;
    int m_volumeSlider = 0;
    bool m_lyricsShown = false;
    clsSongArray m_lyricLines;
    double m_lyricOffset = 0;

    QTimer m_songTimer;
    int m_posMin = 0;
    int m_posMax = 0;
    int m_posValue = 0;
    bool m_posEnabled = false;
    bool m_playShown = true;
    QString m_status;
};

}  // namespace sonelle::engine
