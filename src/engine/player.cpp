#include "engine/player.h"

#include "core/app_title.h"
#include "core/ini_file.h"
#include "core/wait_pumping.h"
#include "engine/info_text.h"
#include "engine/now_playing.h"
#include "engine/stream_queries.h"
#include "engine/time_text.h"
#include "lyrics/track_lyrics.h"
#include "playlist/playlist_model.h"
#include "tags/display_titles.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace sonelle::engine {

namespace {

constexpr int kClockMs = 1000;
constexpr int kCrossFadeMs = 1000;
constexpr int kVolumeSlideMs = 800;
constexpr int kStopFadeMs = 500;

int volumeStepOf(int volume)
{
    return volume <= 0 ? 1 : (volume - 1) / 10 + 2;
}

QByteArray tagBlock(const audio::Library& library, audio::Handle stream, audio::TagKind kind)
{
    const auto tags = library.channelGetTags(stream, kind);
    return tags ? QByteArray(tags->data(), qsizetype(tags->size())) : QByteArray();
}

std::optional<QByteArray> optionalTags(const audio::Library& library, audio::Handle stream,
                                       audio::TagKind kind)
{
    const auto tags = library.channelGetTags(stream, kind);
    if (!tags)
        return std::nullopt;
    return QByteArray(tags->data(), qsizetype(tags->size()));
}

}  // namespace

Player::Player(audio::Library& library, PlayerSettings settings, QObject* parent)
    : QObject(parent), m_library(library), m_settings(std::move(settings))
{
    m_settings.SavedVolume = std::clamp(m_settings.SavedVolume, 0, 100);
    m_volumeSlider = m_settings.SavedVolume;
    m_volumeStep = volumeStepOf(m_volumeSlider);
    m_songTimer.setInterval(kClockMs);
    connect(&m_songTimer, &QTimer::timeout, this, &Player::tick);
}

Player::~Player()
{
    if (m_state.Channel)
        m_library.streamFree(m_state.Channel);
}

// --- opening ---

void Player::OpenFileTrack(const QString& path, int start, int end)
{
    if (!QFileInfo(path).isFile())
        return;
    const audio::Handle source = m_library.streamCreateFile(path.toStdString(), audio::kStreamDecode);
    if (!source)
        return;
    m_isStream = false;
    if (!takeSource(source))
        return;
    if (m_hooks.setFx)
        m_hooks.setFx(m_state.Channel);

    setLyricsShown(LoadTrackLyrics(path, m_settings.Lyric, m_lyricLines, m_lyricOffset));
    emit layoutRequested();

    const audio::Handle channel = m_state.Channel;
    const double length = LengthSeconds(m_library, channel);
    const QString info = FileInfoText(
        FormatName(m_library, channel), ChannelText(m_library, channel),
        SampleRate(m_library, channel),
        BitRateText(m_library.streamGetFilePosition(channel, audio::FilePosition::End), length));
    if (end != 0) {
        m_statusSuffix = QStringLiteral(" / ") + FormatDuration(end - start) + QStringLiteral(" | ") + info;
        setPositionRange(start, end);
        m_library.channelSetPosition(channel, m_library.channelSeconds2Bytes(channel, start));
    } else {
        m_statusSuffix = QStringLiteral(" / ") + FormatDuration(length) + QStringLiteral(" | ") + info;
        setPositionRange(0, int(std::nearbyint(length)));
    }
    startAndCrossFade();
}

void Player::OpenUrlStream(const QString& address, PlaylistModel* list)
{
    const audio::Handle source = m_hooks.openUrl ? m_hooks.openUrl(m_library, address)
                                                 : m_library.streamCreateUrl(address.toStdString());
    if (!source)
        return;
    m_isStream = true;
    if (!takeSource(source))
        return;
    const audio::Handle channel = m_state.Channel;
    if (m_hooks.setFx)
        m_hooks.setFx(channel);

    QByteArray headers = tagBlock(m_library, channel, audio::TagKind::IcyHeaders);
    if (headers.isEmpty())
        headers = tagBlock(m_library, channel, audio::TagKind::HttpHeaders);
    if (!headers.isEmpty()) {
        const StreamHeaders parsed = ParseStreamHeaders(headers);
        m_statusSuffix = QStringLiteral(" | ") + FormatName(m_library, channel) + QStringLiteral(" | ")
                         + StreamInfoText(parsed, ChannelText(m_library, channel),
                                          SampleRate(m_library, channel));
        if (list && list->playing() >= 0) {
            clsItem row = list->Songs().Item(list->playing());
            row.Title = parsed.stationName;
            row.Time = row.Tag ? 0 : row.Time;  // a stream has no duration to count twice
            list->setSongTags(list->playing(), row);
        }
    } else {
        const QByteArray wma = tagBlock(m_library, channel, audio::TagKind::WmaTags);
        if (wma.isEmpty()) {
            // Nothing to show for this stream: it is not started, and the one before it
            // goes on playing as the current stream.
            m_library.streamFree(channel);
            m_state.Channel = m_state.PreviousChannel;
            m_state.PreviousChannel = 0;
            m_state.SourceChannel = 0;
            return;
        }
        const WmaTags tags = ParseWmaTags(wma);
        m_statusSuffix = FormatName(m_library, channel) + QStringLiteral("|") + tags.encoderVersion
                         + QStringLiteral("|")
                         + WmaInfoText(tags, ChannelText(m_library, channel), SampleRate(m_library, channel));
    }
    startAndCrossFade();
}

bool Player::takeSource(audio::Handle source)
{
    m_state.SourceChannel = source;
    m_state.PreviousChannel = m_state.Channel;
    m_state.Channel = source;
    m_state.Channel = m_library.tempoCreate(source, audio::kFxFreeSource);
    if (m_state.Channel)
        return true;
    // The previous stream keeps playing and stays the one the transport acts on.
    m_library.streamFree(source);
    m_state.Channel = m_state.PreviousChannel;
    m_state.PreviousChannel = 0;
    m_state.SourceChannel = 0;
    return false;
}

void Player::startAndCrossFade()
{
    const audio::Handle channel = m_state.Channel;
    m_library.channelSetAttribute(channel, audio::Attribute::Volume, 0.0f);
    m_library.channelPlay(channel, false);
    if (!m_muted)
        m_library.channelSlideAttribute(channel, audio::Attribute::Volume,
                                        float(m_settings.SavedVolume) / 100.0f, kCrossFadeMs);

    // The handle is held here: an open that runs during the wait moves PreviousChannel on,
    // and each open frees the stream it faded itself.
    const audio::Handle previous = m_state.PreviousChannel;
    m_library.channelSlideAttribute(previous, audio::Attribute::Volume, 0.0f, kCrossFadeMs);
    wait(kCrossFadeMs);
    if (previous && previous != m_state.Channel)
        m_library.streamFree(previous);
}

// --- transport ---

void Player::PlayOrResume()
{
    if (m_paused) {
        m_paused = false;
        m_library.channelSlideAttribute(m_state.Channel, audio::Attribute::Volume,
                                        targetVolume(m_settings.SavedVolume), kVolumeSlideMs);
        m_library.channelPlay(m_state.Channel, false);
        setTimers(true);
        setPlayShown(false);
        return;
    }
    if (m_modeTab == kPlaylistMode && m_playlist)
        nPlaySoung(*m_playlist);
    else if (m_modeTab == kFolderMode && m_folder)
        playFolderRow(m_folder->playing() >= 0 ? m_folder->playing() : m_folder->nextSelected(-1));
}

void Player::PausePlayback()
{
    if (m_library.channelIsActive(m_state.Channel) == audio::Activity::Stopped)
        return;
    setPlayShown(true);
    setTimers(false);
    m_paused = true;
    m_library.channelSlideAttribute(m_state.Channel, audio::Attribute::Volume, 0.0f, kStopFadeMs);
    wait(kStopFadeMs);
    m_library.channelPause(m_state.Channel);
}

void Player::StopPlayback(bool fade)
{
    setLyricsShown(false);
    m_paused = false;

    setTimers(false);
    setPlayShown(true);
    setPositionEnabled(false);
    setPosition(0);

    m_currentTitle.clear();
    setCaptionAndTip(QString::fromUtf8(kAppTitle), QString::fromUtf8(kAppTitle));
    setStatus(QStringLiteral("已停止 ..."));
    emit layoutRequested();

    if (m_library.channelIsActive(m_state.Channel) == audio::Activity::Stopped)
        return;
    const audio::Handle channel = m_state.Channel;
    if (fade) {
        m_library.channelSlideAttribute(channel, audio::Attribute::Volume, 0.0f, kStopFadeMs);
        wait(kStopFadeMs);
    }
    m_library.streamFree(channel);
    if (m_state.Channel == channel)
        m_state.Channel = 0;
    if (m_settings.SetMSN == 1 && m_notice)
        m_notice->SendNowPlaying(QStringLiteral("0"), QStringLiteral("{0} - {1}"), QString());
}

void Player::SeekTo(int seconds)
{
    setTimers(false);
    setPosition(seconds);
    m_library.channelSetPosition(m_state.Channel, m_library.channelSeconds2Bytes(m_state.Channel, m_posValue));
    setTimers(true);
}

void Player::SetVolume(int volume)
{
    volume = std::clamp(volume, 0, 100);
    m_volumeStep = volumeStepOf(volume);
    m_library.channelSlideAttribute(m_state.Channel, audio::Attribute::Volume, targetVolume(volume),
                                    kVolumeSlideMs);
    m_settings.SavedVolume = volume;
    writeSetting(QStringLiteral("SavedVolume"), volume);
    m_volumeSlider = volume;
    emit volumeChanged(volume);
}

void Player::SetMute(int button)
{
    if (button == 1 || button == 2) {
        m_muted = button == 1;
        emit mutedChanged(m_muted);
    }
    SetVolume(m_volumeSlider);
}

void Player::setLoopIndex(int loopIndex)
{
    m_settings.LoopIndex = loopIndex;
    writeSetting(QStringLiteral("LoopIndex"), loopIndex);
}

// --- play order ---

void Player::nPlaySoung(PlaylistModel& list)
{
    int row = list.playing();
    if (row < 0)
        row = list.nextSelected(-1);
    if (list.ListCount() == 0 || row < 0)
        return;
    m_paused = false;

    const clsItem& song = list.Songs().Item(row);
    const QString file = song.File;
    if (IsStreamAddress(file)) {
        OpenUrlStream(file, &list);
    } else {
        OpenFileTrack(file, song.Offset, song.Length);
        m_currentTitle = list.Songs().Title(row);
        emit trayTipChanged(QString::fromUtf8(kAppTitle) + QStringLiteral("\r\n") + m_currentTitle);
    }
    if (!m_state.Channel)
        return;
    if (m_titles) {
        m_titles->UpdateFileTitle(file, row, list.Songs());
        m_currentTitle = m_titles->CurrentTitle();
    }
    switchTransportOn();
}

void Player::switchTransportOn()
{
    setTimers(true);
    setPlayShown(false);
    if (m_isStream) {
        setPositionRange(0, 0);
        setPosition(0);
        setPositionEnabled(false);
    } else {
        setPositionEnabled(true);
    }
}

void Player::nPrevTrkSoung(PlaylistModel& list, bool random)
{
    stepAndPlay(list, random, true);
}

void Player::nNextTrkSoung(PlaylistModel& list, bool random)
{
    stepAndPlay(list, random, false);
}

void Player::stepAndPlay(PlaylistModel& list, bool random, bool backwards)
{
    m_order.RandomStep = random;
    m_order.StepSelection(list, backwards, m_settings.LoopIndex);
    // Activating the first selected row marks it as playing and plays it.
    const int row = list.nextSelected(-1);
    if (row < 0)
        return;
    list.setPlaying(row);
    nPlaySoung(list);
}

void Player::playFolderRow(int row)
{
    if (!m_folder || row < 0 || row >= m_folder->ListCount())
        return;
    m_paused = false;
    const QString file = m_folder->Songs().File(row);
    if (QFileInfo(file).isFile()) {
        OpenFileTrack(file, 0, 0);
        setTimers(true);
        setPositionEnabled(true);
        setPlayShown(false);
    } else {
        StopPlayback(true);
    }
    if (!m_state.Channel)
        return;
    if (m_titles) {
        m_titles->UpdateFileTitle(file);
        m_currentTitle = m_titles->CurrentTitle();
    } else {
        m_currentTitle = QFileInfo(file).completeBaseName();
    }
    m_folder->setPlaying(row);
    writeSetting(QStringLiteral("LastSong"), row);
    emit lastSongChanged(row);
}

void Player::runCommand(int command)
{
    switch (command) {
    case 3: PlayOrResume(); return;
    case 4: PausePlayback(); return;
    case 5: StopPlayback(true); return;
    case 6:
    case 7:
    case 8: break;
    default: return;
    }
    if (m_modeTab == kPlaylistMode && m_playlist) {
        if (command == 6)
            nPrevTrkSoung(*m_playlist, false);
        else
            nNextTrkSoung(*m_playlist, command == 8);
    } else if (m_modeTab == kFolderMode && m_folder) {
        m_order.RandomStep = command == 8;
        m_order.StepSelection(*m_folder, command == 6, m_settings.LoopIndex);
        playFolderRow(m_folder->nextSelected(-1));
    }
}

// --- the clock ---

void Player::tick()
{
    const double position = PositionSeconds(m_library, m_state.Channel);
    if (m_isStream) {
        if (m_titles) {
            m_titles->UpdateStreamTitle(optionalTags(m_library, m_state.Channel, audio::TagKind::OggComments),
                                        optionalTags(m_library, m_state.Channel, audio::TagKind::StreamTitle));
            m_currentTitle = m_titles->CurrentTitle();
        }
    } else {
        emit clockTicked(position);
        setPosition(int(std::nearbyint(position)));
        // A track also ends when its stream ran out before the range's end (a CUE end
        // past the end of the file).
        const bool ranOut = m_library.channelIsActive(m_state.Channel) == audio::Activity::Stopped;
        if ((m_posValue == m_posMax || ranOut) && endOfTrack())
            return;
    }
    if (m_windowVisible) {
        const int from = m_isStream ? 0 : m_posMin;
        setStatus(FormatDuration(position - from) + m_statusSuffix);
        emit captionChanged(m_currentTitle);
    }
    if (m_settings.SetMSN == 1 && m_notice)
        m_notice->SendNowPlaying(QStringLiteral("1"), QStringLiteral("{1}{0}"), m_currentTitle);
}

bool Player::endOfTrack()
{
    if (!m_playlist || m_playlist->ListCount() == 0) {
        runCommand(5);
        return true;
    }
    switch (m_settings.LoopIndex) {
    case kLoopOff: runCommand(5); return true;
    case kRepeatOne: runCommand(3); return true;
    case kLoopUp: runCommand(6); return true;
    case kLoopDown: runCommand(7); return true;
    case kShuffle: runCommand(8); return true;
    default: return false;
    }
}

// --- helpers ---

void Player::wait(int ms)
{
    if (m_hooks.wait)
        m_hooks.wait(ms);
    else
        WaitPumping(ms, -1);
}

void Player::setTimers(bool on)
{
    if (on == m_songTimer.isActive())
        return;
    if (on)
        m_songTimer.start();
    else
        m_songTimer.stop();
    emit timersEnabledChanged(on);
}

void Player::setPlayShown(bool playShown)
{
    m_playShown = playShown;
    emit playShownChanged(playShown);
}

void Player::setPositionRange(int minimum, int maximum)
{
    m_posMin = minimum;
    m_posMax = std::max(minimum, maximum);
    emit positionRangeChanged(m_posMin, m_posMax);
    setPosition(m_posValue);
}

void Player::setPosition(int seconds)
{
    m_posValue = std::clamp(seconds, m_posMin, m_posMax);
    emit positionChanged(m_posValue);
}

void Player::setPositionEnabled(bool enabled)
{
    m_posEnabled = enabled;
    emit positionEnabledChanged(enabled);
}

void Player::setStatus(const QString& text)
{
    m_status = text;
    emit statusChanged(text);
}

void Player::setLyricsShown(bool shown)
{
    m_lyricsShown = shown;
    emit lyricsShownChanged(shown);
}

void Player::setCaptionAndTip(const QString& caption, const QString& tip)
{
    emit captionChanged(caption);
    emit trayTipChanged(tip);
}

void Player::writeSetting(const QString& key, int value)
{
    if (!m_settings.settingsFile.isEmpty())
        WriteIni(QStringLiteral("Setting"), key, value, m_settings.settingsFile);
}

}  // namespace sonelle::engine
