#pragma once

#include "audio/library.h"
#include "core/text_codec.h"
#include "engine/play_order.h"
#include "engine/player_state.h"
#include "engine/timeline.h"
#include "engine/track_opener.h"
#include "playlist/cls_song_array.h"
#include "playlist/playlist_model.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace sonelle {
class DisplayTitles;
class SettingsStore;
}

namespace sonelle::engine {

class NowPlayingNotice;

// The transport commands, numbered as the toolbar numbers its buttons.
enum class Command { Play = 3, Pause = 4, Stop = 5, Previous = 6, Next = 7, Random = 8 };
// The two buttons of the mute bar.
enum class MuteButton { Mute = 1, Unmute = 2 };
// The mode tabs of the main window.
enum class ModeTab { Playlist = 1, Folder = 2 };

// The settings the player starts with; the composition root reads them from the settings
// store. Volume, play-mode and folder-row changes are written back to `store`.
struct PlayerSettings {
    int SavedVolume = 15;  // 0..100
    int LoopIndex = 1;     // play mode 1..5
    int Lyric = 0;         // 1: load lyrics beside the files that play
    int SetMSN = 0;        // 1: send the now-playing notice
    QString codePage = QString::fromLatin1(kDefaultCodePage);  // of lyrics without a mark
    SettingsStore* store = nullptr;  // null: nothing is written
};

// The settings of a store, as the player starts with them.
PlayerSettings playerSettingsFrom(SettingsStore& store);

// What the player calls outside itself. Every member may be left empty.
struct PlayerHooks {
    // Owner thread: attaches the effects to a new tempo stream (the equalizer's SetFX).
    std::function<void(audio::Handle channel)> setFx;
    // Worker thread: opens an internet address as a decoder; null when it cannot be
    // opened. Long waits watch `cancel`. Empty: the audio library's network decoder.
    std::function<std::unique_ptr<audio::Decoder>(const QString& address, const std::atomic<bool>& cancel)> openUrl;
};

// The player core: opens tracks and streams, runs the transport and the playback clock
// and decides the play order, on the active playlist or the folder list. It owns the
// stream handles, the transport state and the song clock; the windows bind to its signals
// and call its commands. Owner (window) thread only, and it never waits: files and
// stations open on a worker (opening(), then opened() or openFailed()), and the fades of
// pause, stop and track changes end on the timeline while commands go on being taken.
//
// Commands during a fade: play during the pause fade resumes (the pause never lands);
// stop or a new track during a fade takes over at once, and the faded streams are freed
// when their fades end; a newer open supersedes an older one still connecting, so only
// the last of a burst of track changes plays. A pause while a track or station opens
// cancels the open and pauses what plays then; Paused() is never set while a stream
// plays.
class Player : public QObject {
    Q_OBJECT

public:
    // `timeline`: the time the fades run on; null gives real time (Qt timers). A manual
    // timeline must outlive the player.
    Player(audio::Library& library, PlayerSettings settings, Timeline* timeline = nullptr,
           QObject* parent = nullptr);
    ~Player() override;

    // Before the first open: the open's worker calls `openUrl`.
    void setHooks(PlayerHooks hooks) { m_hooks = std::move(hooks); }
    // The display titles (caption, tray tip, cover hand-over); optional.
    void setDisplayTitles(DisplayTitles* titles) { m_titles = titles; }
    void setNowPlaying(NowPlayingNotice* notice) { m_notice = notice; }

    // The lists the commands work on; either may be null. A list deleted while set is
    // simply gone for the player.
    void setActivePlaylist(PlaylistModel* playlist) { m_playlist = playlist; }
    void setFolderList(PlaylistModel* folder) { m_folder = folder; }
    void setModeTab(ModeTab tab) { m_modeTab = tab; }
    ModeTab modeTab() const { return m_modeTab; }
    // Whether the main window shows (the clock draws only then).
    void setWindowVisible(bool visible) { m_windowVisible = visible; }

    // --- state ---
    const PlayerState& state() const { return m_state; }
    const audio::Library& library() const { return m_library; }
    bool Paused() const { return m_paused; }
    bool Muted() const { return m_muted; }
    bool IsStream() const { return m_isStream; }
    // A file or station is being opened.
    bool isOpening() const { return m_opener.busy(); }
    const QString& StatusSuffix() const { return m_statusSuffix; }
    const QString& CurrentTitle() const { return m_currentTitle; }
    int SavedVolume() const { return m_settings.SavedVolume; }
    int VolumeStep() const { return m_volumeStep; }
    int LoopIndex() const { return m_settings.LoopIndex; }
    bool LyricsShown() const { return m_lyricsShown; }
    const clsSongArray& LyricLines() const { return m_lyricLines; }
    double LyricOffset() const { return m_lyricOffset; }
    // The lyrics offset menu: lines come `ms` earlier (positive) or later; from the next
    // tick on, until the next lyrics file loads.
    void setLyricOffset(double ms) { m_lyricOffset = ms; }
    PlayOrder& playOrder() { return m_order; }
    bool clockRunning() const { return m_timeline->clockOn(); }
    int positionMinimum() const { return m_posMin; }
    int positionMaximum() const { return m_posMax; }
    int positionValue() const { return m_posValue; }
    bool positionEnabled() const { return m_posEnabled; }
    bool playShown() const { return m_playShown; }
    const QString& statusText() const { return m_status; }
    // The song that started last: the row's fields in playlist and folder mode, else the
    // file or address alone (Http set for a stream). Kept after stop.
    const clsItem& playingSong() const { return m_playingSong; }
    // Counts the songs started; a repeated song counts again.
    quint64 songSerial() const { return m_songSerial; }
    // Rows of the list the transport commands work on in the present mode.
    int commandRows() const;
    int SetMSN() const { return m_settings.SetMSN; }
    // The local files whose streams are still open (the one that plays, one paused or
    // fading out): a tag save must not rewrite them now.
    QStringList filesInPlay() const;

    // --- opening ---
    // A local file, a CD track or a CUE segment start..end (whole seconds; end 0 = the
    // whole file). Once opened, Channel holds the new stream, which fades in over 1 s
    // while the previous one fades out and is freed; a missing or undecodable file
    // changes nothing.
    void OpenFileTrack(const QString& path, int start, int end);
    // An internet stream; `list` is the playlist whose playing row gets the station name.
    void OpenUrlStream(const QString& address, PlaylistModel* list);

    // --- transport (toolbar commands 3, 4, 5; the sliders; the mute bar) ---
    void PlayOrResume();
    // Fades out and pauses what plays. During an open, the open is cancelled first; with
    // nothing left to pause the player stops.
    void PausePlayback();
    void StopPlayback(bool fade);
    void SeekTo(int seconds);
    void SetVolume(int volume);
    void SetMute(MuteButton button);
    // The play-mode menu: keeps and writes LoopIndex.
    void setLoopIndex(int loopIndex);
    // The play-mode hotkeys: the mode in memory only; the settings keep the stored one.
    void keepLoopIndex(int loopIndex) { m_settings.LoopIndex = loopIndex; }
    // The Lyric option (1 on): whether the next track looks for its lyrics.
    void setLyric(int lyric) { m_settings.Lyric = lyric; }
    // The SetMSN option (1 on): whether the now-playing notice names the song.
    void setMSN(int setMSN) { m_settings.SetMSN = setMSN; }

    // --- play order ---
    // Plays the playing row of a playlist (else its first selected row).
    void nPlaySoung(PlaylistModel& list);
    void nPrevTrkSoung(PlaylistModel& list, bool random);
    void nNextTrkSoung(PlaylistModel& list, bool random);
    // Plays a row of the folder list (nothing for a row it does not have); a file that
    // is gone stops playback.
    void playFolderRow(int row);
    void runCommand(Command command);

    // One tick of the song clock (every 1000 ms while playing).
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
    // Playback was stopped (the spectrum picture is cleared).
    void stopped();
    // The spectrum timer follows the song clock.
    void timersEnabledChanged(bool enabled);
    void volumeChanged(int volume);
    void mutedChanged(bool muted);
    // A song started playing (playingSong() holds it, CurrentTitle() its title).
    void songStarted();
    // The position was set by a seek (the slider or a remote control), in seconds.
    void seeked(int seconds);
    void loopIndexChanged(int loopIndex);
    // Folder mode: the row that plays, to be stored as LastSong.
    void lastSongChanged(int row);
    // A file or station started opening (the window may show that it is busy) ...
    void opening(const QString& address);
    // ... and is playing now, ...
    void opened(const QString& address);
    // ... or could not be played (a short text saying why), or was cancelled.
    void openFailed(const QString& address, const QString& reason);

private:
    // How an open ended, for the steps of its caller.
    struct OpenOutcome {
        bool opened = false;
        bool missing = false;  // the local file does not exist
        FileTitleFields titleFields;  // a local file's own tags, read on the worker
        std::optional<clsItem> rowTags;  // ... as a row whose tags are unread takes them
    };
    struct OpenJob {
        QString address;
        bool network = false;
        int start = 0;  // CUE segment, seconds
        int end = 0;
        QPointer<PlaylistModel> list;  // streams: the playlist whose row gets the station name
        std::function<void(const OpenOutcome&)> then;  // the caller's steps
        bool lyrics = false;  // the Lyric option when the open was asked for
    };
    struct Retiring {
        audio::Handle handle;
        Timeline::TaskId task;
    };

    // Worker thread: reads only `request`, the library and the hooks (set before any open).
    TrackOpener::Result openOnWorker(const TrackOpener::Request& request, const std::atomic<bool>& cancel) const;
    void startOpen(OpenJob job);
    void cancelOpen();
    void openFinished(TrackOpener::Result result);
    // Commit a new stream: false (with `reason`) when it cannot play.
    bool commitFile(const OpenJob& job, std::unique_ptr<audio::Decoder> decoder, QString& reason);
    bool commitStream(const OpenJob& job, std::unique_ptr<audio::Decoder> decoder, QString& reason);
    // A tempo stream on a new decoder; 0 when either cannot be made (nothing is left).
    audio::Handle makeTempo(std::unique_ptr<audio::Decoder> decoder, audio::Handle& source);
    // The new stream becomes Channel, the old one PreviousChannel.
    void takeChannel(audio::Handle source, audio::Handle tempo);
    // Starts Channel with a 1 s fade-in and fades the previous stream out over 1 s.
    void startAndCrossFade();
    // Frees `handle` once `ms` have passed (its fade has ended then).
    void retire(audio::Handle handle, int ms);
    void freeRetired(audio::Handle handle);
    void cancelPause();

    // `ownFields`: the file's own tags, for when the row no longer holds the song.
    void afterPlaylistOpen(const QString& file, int row, const QPointer<PlaylistModel>& list,
                           const FileTitleFields& ownFields);
    // The row's fields become playingSong() when the row still holds `file`.
    void takePlayingSong(const QString& file, int row, const PlaylistModel* list);
    // A row that still holds `file` with its tags unread (drawn rows read theirs on a
    // worker of the view) takes the tags the open read, as that read would store them.
    void storeRowTags(const QString& file, int row, PlaylistModel* list, const std::optional<clsItem>& tags);
    void setTimers(bool on);
    void setPlayShown(bool playShown);
    void setPositionRange(int minimum, int maximum);
    void setPosition(int seconds);
    void setPositionEnabled(bool enabled);
    void setStatus(const QString& text);
    void setLyricsShown(bool shown);
    void setCaptionAndTip(const QString& caption, const QString& tip);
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
    std::unique_ptr<Timeline> m_ownTimeline;
    Timeline* m_timeline;
    DisplayTitles* m_titles = nullptr;
    NowPlayingNotice* m_notice = nullptr;
    QPointer<PlaylistModel> m_playlist;
    QPointer<PlaylistModel> m_folder;
    ModeTab m_modeTab = ModeTab::Playlist;
    bool m_windowVisible = true;

    PlayerState m_state;
    QHash<audio::Handle, QString> m_openFiles;  // the local file of each stream opened
    PlayOrder m_order;
    bool m_paused = false;
    Timeline::TaskId m_pauseTask = 0;  // the pause that lands when the pause fade ends
    std::deque<Retiring> m_retiring;   // streams fading out, oldest first
    std::optional<OpenJob> m_job;      // the open in progress
    bool m_muted = false;
    bool m_isStream = false;
    QString m_statusSuffix;
    QString m_currentTitle;
    clsItem m_playingSong;
    quint64 m_songSerial = 0;
    int m_volumeStep = 0;
    int m_volumeSlider = 0;
    bool m_lyricsShown = false;
    clsSongArray m_lyricLines;
    double m_lyricOffset = 0;

    int m_posMin = 0;
    int m_posMax = 0;
    int m_posValue = 0;
    bool m_posEnabled = false;
    bool m_playShown = true;
    QString m_status;

    TrackOpener m_opener;  // last: its worker may report as soon as it exists
};

}  // namespace sonelle::engine
