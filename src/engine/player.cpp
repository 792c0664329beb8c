/*
 * Turns transport commands and clock ticks into work on audio streams. An open runs in two halves:
 * startOpen files the job in m_job and hands the request to m_opener, openOnWorker makes the
 * decoder and reads tags on the worker, then openFinished commits the stream, cross-fades and runs
 * the caller's `then`. A stream replaced or stopped with a fade waits in m_retiring until the fade
 * ends. tick() moves the position, notices the end of a track and sends the play mode's command
 * back through runCommand. List rows may change during an open, so callbacks check them with
 * rowHolds before using them.
 */
#include "engine/player.h"

#include "core/app_title.h"
#include "core/path_ops.h"
#include "core/settings_store.h"
#include "engine/info_text.h"
#include "engine/now_playing.h"
#include "engine/stream_queries.h"
#include "engine/time_text.h"
#include "lyrics/read_lyrics.h"
#include "lyrics/track_lyrics.h"
#include "tags/display_titles.h"
#include "tags/tag_reader.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace sonelle::engine {

namespace {

constexpr int kClockMs = 1000;
// Both the length of the two slides and the delay before the previous stream is freed, so the free
// never cuts its fade short.
constexpr int kCrossFadeMs = 1000;
constexpr int kVolumeSlideMs = 800;
// Shared by pause and stop: the channel is paused, or freed, this long after its slide to silence
// begins.
constexpr int kStopFadeMs = 500;
// Streams still fading out at most; a held key that changes tracks faster than the fades
// end frees the oldest at once instead of piling streams up in the mixer.
constexpr std::size_t kMaxRetiring = 4;

const QString kCancelled = QStringLiteral("已取消");
const QString kMissingFile = QStringLiteral("檔案不存在");
const QString kCannotOpen = QStringLiteral("無法開啟");
const QString kNoStreamInfo = QStringLiteral("串流沒有標頭資訊");

// Whether `row` of `list` (null for none) still holds the song of `file`: rows move and
// go while an open runs.
bool rowHolds(const PlaylistModel* list, int row, const QString& file)
{
    // The order of the tests matters: a null list or a row of -1 must be ruled out before
    // File(row) is asked. The file comparison catches a row number that is still in range but now
    // belongs to another song.
    return list && row >= 0 && row < list->ListCount() && list->Songs().File(row) == file;
}

// Maps a volume of 0..100 to a step of 1..11: silence has step 1 to itself and each further ten
// points share one. So 1..10 give 2, 15 gives 14 / 10 + 2 = 3, and 100 gives 99 / 10 + 2 = 11.
int volumeStepOf(int volume)
{
    return volume <= 0 ? 1 : (volume - 1) / 10 + 2;
}

// Copies the tag bytes into an array of their own, so the result does not depend on the library's
// memory. A missing block and an empty one both come back empty, which is enough for callers that
// just test isEmpty().
QByteArray tagBlock(const audio::Library& library, audio::Handle stream, audio::TagKind kind)
{
    const auto tags = library.channelGetTags(stream, kind);
    return tags ? QByteArray(tags->data(), qsizetype(tags->size())) : QByteArray();
}

// Unlike tagBlock, keeps "no such tags" (nullopt) apart from "tags present but empty", and passes
// that difference on to the display titles.
std::optional<QByteArray> optionalTags(const audio::Library& library, audio::Handle stream,
                                       audio::TagKind kind)
{
    const auto tags = library.channelGetTags(stream, kind);
    if (!tags)
        return std::nullopt;
    return QByteArray(tags->data(), qsizetype(tags->size()));
}

}  // namespace

// Values are taken as stored, without range checks. The Player constructor clamps the volume, and
// a LoopIndex outside 1..5 is kept and falls to the default case of endOfTrack. The store must
// outlive the player, which writes changes back through this pointer.
PlayerSettings playerSettingsFrom(SettingsStore& store)
{
    const QString section = QStringLiteral("Setting");
    PlayerSettings settings;
    settings.SavedVolume = store.number(section, QStringLiteral("SavedVolume"));
    settings.LoopIndex = store.number(section, QStringLiteral("LoopIndex"));
    settings.Lyric = store.number(section, QStringLiteral("Lyric"));
    settings.SetMSN = store.number(section, QStringLiteral("SetMSN"));
    settings.codePage = codePageSetting(store);
    settings.store = &store;
    return settings;
}

// A timeline passed in is borrowed; without one the player owns a QtTimeline. m_ownTimeline is
// declared before m_timeline, so it is already built when the raw pointer is taken from it. Of the
// two opener callbacks, the first does the work of the open and the second hands its result to
// openFinished.
Player::Player(audio::Library& library, PlayerSettings settings, Timeline* timeline, QObject* parent)
    : QObject(parent),
      m_library(library),
      m_settings(std::move(settings)),
      m_ownTimeline(timeline ? nullptr : std::make_unique<QtTimeline>()),
      m_timeline(timeline ? timeline : m_ownTimeline.get()),
      m_opener([this](const TrackOpener::Request& request,
                      const std::atomic<bool>& cancel) { return openOnWorker(request, cancel); },
               [this](quint64, TrackOpener::Result result) { openFinished(std::move(result)); })
{
    // Volumes are divided by 100 to get the channel level, so a stored 150 becomes 100 here and
    // the level stays within 0..1. The slider and the step are derived after the clamp.
    m_settings.SavedVolume = std::clamp(m_settings.SavedVolume, 0, 100);
    m_volumeSlider = m_settings.SavedVolume;
    m_volumeStep = volumeStepOf(m_volumeSlider);
}

Player::~Player()
{
    // The clock, the pause and the retiring tasks all hold callbacks that capture `this`, and a
    // timeline passed in outlives the player, so they are called off before the members go.
    m_timeline->setClock(false, kClockMs, {});
    cancelPause();
    for (const Retiring& fading : m_retiring) {
        m_timeline->cancel(fading.task);
        m_library.streamFree(fading.handle);
    }
    // Covers a stream that is playing, paused, or ran out without being replaced. Streams already
    // fading were freed in the loop above.
    if (m_state.Channel)
        m_library.streamFree(m_state.Channel);
}

// --- opening ---

TrackOpener::Result Player::openOnWorker(const TrackOpener::Request& request, const std::atomic<bool>& cancel) const
{
    // An empty result means the open failed: openFinished looks at the decoder first and uses
    // `missing` just to choose the reason and tell the caller.
    TrackOpener::Result result;
    const QString& address = request.address;
    // A stream returns without title fields, row tags or lyrics; its station name is read later
    // from the headers, in commitStream.
    if (request.network) {
        result.decoder = m_hooks.openUrl ? m_hooks.openUrl(address, cancel)
                                         : m_library.openUrlDecoder(address.toStdString(), &cancel);
        return result;
    }
    // Tested before decoding so that a file that is gone can be told from one that cannot be
    // decoded: playFolderRow stops playback for the first but not for the second.
    if (!QFileInfo(address).isFile()) {
        result.missing = true;
        return result;
    }
    result.decoder = m_library.openFileDecoder(address.toStdString());
    if (!result.decoder)
        return result;
    // One MediaInfo read gives both the title fields and what a row whose tags are still
    // unread takes; a file MediaInfo cannot read is titled by its name.
    clsItem row;
    // The path must be in the row before FillSongTags, which gets nothing else to find the file
    // by. If the read fails, rowTags stays unset, so storeRowTags leaves the list row marked as
    // unread, while the title fields still carry a name.
    row.File = address;
    if (FillSongTags(row))
        result.rowTags = row;
    else
        row.Title = FileTitle(address, true);
    result.titleFields = FileTitleFields{row.Title, row.Artist, row.Album, row.Track, row.Year};
    if (request.lyrics) {
        // When no lyrics file is found, `lyrics` stays unset, and openFinished then hides the
        // lyrics display.
        const QString lyricsFile = LyricsFileFor(address);
        if (!lyricsFile.isEmpty()) {
            clsSongArray lines;
            ReadLyrics(lyricsFile, lines, request.lyricsCodePage);
            result.lyrics = std::move(lines);
        }
    }
    return result;
}

void Player::OpenFileTrack(const QString& path, int start, int end)
{
    // No `then` and no list: playingSong() keeps the bare path that openFinished gives it, and the
    // transport controls are left to the caller.
    startOpen(OpenJob{path, false, start, end, nullptr, nullptr});
}

void Player::OpenUrlStream(const QString& address, PlaylistModel* list)
{
    startOpen(OpenJob{address, true, 0, 0, list, nullptr});
}

void Player::startOpen(OpenJob job)
{
    // The older open is reported as cancelled before the new one is announced, so listeners get
    // openFailed for the old address first and opening for the new one after it.
    cancelOpen();
    const QString address = job.address;
    // The Lyric option as it is now goes with the request: the worker never reads the
    // settings, which the window thread may change while it opens.
    job.lyrics = m_settings.Lyric == 1;
    TrackOpener::Request request{address, job.network, job.lyrics, m_settings.codePage};
    // The job is stored before the opener starts, because openFinished ignores a result that finds
    // no job. `job` is moved from here on, which is why the address was copied above.
    m_job = std::move(job);
    m_opener.open(std::move(request));
    emit opening(address);
}

void Player::cancelOpen()
{
    if (!m_job)
        return;
    m_opener.cancel();
    // The address is copied because reset() destroys the job, and the job is gone before the
    // signal so that a slot starting another open finds none in progress. The cancelled job's
    // `then` is dropped without being called.
    const QString address = m_job->address;
    m_job.reset();
    emit openFailed(address, kCancelled);
}

void Player::openFinished(TrackOpener::Result result)
{
    // A result without a job belongs to an open that was called off; returning leaves the playing
    // stream untouched.
    if (!m_job)
        return;
    // The job is taken out before any signal or callback runs. One of them may start a new open,
    // which must not find this job and report it as cancelled, nor have its own job cleared
    // afterwards.
    const OpenJob job = std::move(*m_job);
    m_job.reset();
    OpenOutcome outcome;
    outcome.missing = result.missing;
    if (result.titleFields)
        outcome.titleFields = std::move(*result.titleFields);
    outcome.rowTags = std::move(result.rowTags);
    // The default reason; commitFile and commitStream overwrite it when they know better, as for a
    // stream without headers.
    QString reason = result.missing ? kMissingFile : kCannotOpen;
    if (result.decoder) {
        if (job.network) {
            outcome.opened = commitStream(job, std::move(result.decoder), reason);
        } else {
            outcome.opened = commitFile(job, std::move(result.decoder), reason);
            if (outcome.opened) {
                // This uses the option as it was when the open was asked for, matching what the
                // worker was told, even if the Lyric setting has changed since.
                if (!job.lyrics) {
                    m_lyricLines.Clear();
                    setLyricsShown(false);
                } else if (result.lyrics) {
                    m_lyricLines = std::move(*result.lyrics);
                    m_lyricOffset = 0;
                    setLyricsShown(true);
                } else {
                    setLyricsShown(false);
                }
                emit layoutRequested();
            }
        }
    }
    if (outcome.opened) {
        // A bare item first, so no field of the previous song survives. The caller's `then` may
        // replace it through takePlayingSong if the list row still holds the song.
        m_playingSong = clsItem{};
        m_playingSong.File = job.address;
        m_playingSong.Http = job.network ? 1 : 0;
        ++m_songSerial;
        emit opened(job.address);
    } else {
        emit openFailed(job.address, reason);
    }
    if (job.then)
        job.then(outcome);
    // Emitted after `then`, because for list songs that step fills playingSong() and
    // CurrentTitle(), which listeners read here.
    if (outcome.opened)
        emit songStarted();
}

audio::Handle Player::makeTempo(std::unique_ptr<audio::Decoder> decoder, audio::Handle& source)
{
    // The source is created as decode-only: it is never played itself, the tempo stream pulls its
    // samples.
    source = m_library.streamCreateDecoder(std::move(decoder), audio::kStreamDecode);
    if (!source)
        return 0;
    // With this flag the tempo stream owns its source: freeing the tempo handle frees both, so the
    // rest of the player frees just that one. If tempoCreate fails nobody has taken the source
    // over, and it is freed by hand below.
    const audio::Handle tempo = m_library.tempoCreate(source, audio::kFxFreeSource);
    if (!tempo) {
        m_library.streamFree(source);
        source = 0;
    }
    return tempo;
}

void Player::takeChannel(audio::Handle source, audio::Handle tempo)
{
    // The old handle must be saved before Channel is overwritten, since startAndCrossFade finds
    // the stream to fade out here. After a stop that gave its stream away, Channel is 0 and there
    // is nothing to fade.
    m_state.PreviousChannel = m_state.Channel;
    m_state.Channel = tempo;
    m_state.SourceChannel = source;
    if (m_hooks.setFx)
        m_hooks.setFx(tempo);
}

bool Player::commitFile(const OpenJob& job, std::unique_ptr<audio::Decoder> decoder, QString& reason)
{
    audio::Handle source = 0;
    const audio::Handle channel = makeTempo(std::move(decoder), source);
    if (!channel) {
        reason = kCannotOpen;
        return false;
    }
    // Changed once the tempo stream exists, so a failed open leaves the flag describing the stream
    // that goes on playing.
    m_isStream = false;
    takeChannel(source, channel);
    // Forget the files of streams freed since.
    m_openFiles.removeIf(
        [this](QHash<audio::Handle, QString>::iterator open) { return !m_library.channelGetInfo(open.key()); });
    m_openFiles.insert(channel, job.address);

    const double length = LengthSeconds(m_library, channel);
    const QString info = FileInfoText(
        FormatName(m_library, channel), ChannelText(m_library, channel), SampleRate(m_library, channel),
        BitRateText(m_library.streamGetFilePosition(channel, audio::FilePosition::End), length));
    // A nonzero end marks a segment. With start 60 and end 180 the status shows a length of 120
    // seconds, the slider runs 60..180 and playback begins at 60. With end 0 the whole file plays
    // and `start` is not used.
    if (job.end != 0) {
        // Stored CUE positions are whatever a store file holds: a start before the file's
        // own start is its start (no seek reaches before it), and the span is worked out
        // in double, so no pair of int positions overflows here or in the slider's range.
        const int start = std::max(job.start, 0);
        m_statusSuffix = QStringLiteral(" / ") + FormatDuration(double(job.end) - double(start))
                         + QStringLiteral(" | ") + info;
        setPositionRange(start, job.end);
        m_library.channelSetPosition(channel, m_library.channelSeconds2Bytes(channel, start));
    } else {
        m_statusSuffix = QStringLiteral(" / ") + FormatDuration(length) + QStringLiteral(" | ") + info;
        // Rounded the same way as the position in tick(), so the two can meet: a length of 180.4
        // gives a maximum of 180, reached once the position rounds to 180.
        setPositionRange(0, int(std::nearbyint(length)));
    }
    startAndCrossFade();
    return true;
}

QStringList Player::filesInPlay() const
{
    // Entries of freed streams stay in m_openFiles until the next commitFile, so each handle is
    // checked with the library here. A path can appear twice, for example while a repeated track
    // fades out under its own restart.
    QStringList files;
    for (auto open = m_openFiles.cbegin(); open != m_openFiles.cend(); ++open) {
        if (m_library.channelGetInfo(open.key()))
            files << open.value();
    }
    return files;
}

bool Player::commitStream(const OpenJob& job, std::unique_ptr<audio::Decoder> decoder, QString& reason)
{
    audio::Handle source = 0;
    const audio::Handle channel = makeTempo(std::move(decoder), source);
    if (!channel) {
        reason = kCannotOpen;
        return false;
    }
    // What the status line shows comes from the stream's headers, or its WMA tags; a
    // stream with neither is not started and the one before goes on playing.
    QByteArray headers = tagBlock(m_library, channel, audio::TagKind::IcyHeaders);
    // ICY headers are preferred; plain HTTP headers are the fallback, and WMA tags are tried when
    // both are empty.
    if (headers.isEmpty())
        headers = tagBlock(m_library, channel, audio::TagKind::HttpHeaders);
    QString suffix;
    if (!headers.isEmpty()) {
        const StreamHeaders parsed = ParseStreamHeaders(headers);
        suffix = QStringLiteral(" | ") + FormatName(m_library, channel) + QStringLiteral(" | ")
                 + StreamInfoText(parsed, ChannelText(m_library, channel), SampleRate(m_library, channel));
        PlaylistModel* list = job.list;
        // The station name goes to the row playing now, not to the row that was asked for, and
        // just when it holds this address. The list may have been deleted meanwhile, in which case
        // `list` is null.
        if (rowHolds(list, list ? list->playing() : -1, job.address)) {
            clsItem row = list->Songs().Item(list->playing());
            row.Title = parsed.stationName;
            row.Time = row.Tag ? 0 : row.Time;  // a stream has no duration to count twice
            list->setSongTags(list->playing(), row);
        }
    } else {
        const QByteArray wma = tagBlock(m_library, channel, audio::TagKind::WmaTags);
        if (wma.isEmpty()) {
            // takeChannel has not run yet, so freeing this handle, and its source with it, leaves
            // Channel, m_isStream and the status suffix as they were.
            m_library.streamFree(channel);
            reason = kNoStreamInfo;
            return false;
        }
        const WmaTags tags = ParseWmaTags(wma);
        suffix = FormatName(m_library, channel) + QStringLiteral("|") + tags.encoderVersion + QStringLiteral("|")
                 + WmaInfoText(tags, ChannelText(m_library, channel), SampleRate(m_library, channel));
    }
    m_isStream = true;
    m_statusSuffix = suffix;
    takeChannel(source, channel);
    startAndCrossFade();
    return true;
}

void Player::startAndCrossFade()
{
    // What starts here plays: no pause is left standing over it.
    cancelPause();
    // Cleared together with the pending pause; otherwise the next Play would take the resume
    // branch instead of starting a row.
    m_paused = false;
    const audio::Handle channel = m_state.Channel;
    // Silenced before channelPlay so the fade-in starts from nothing. The `false` means no
    // restart, which keeps the segment start that commitFile has just set.
    m_library.channelSetAttribute(channel, audio::Attribute::Volume, 0.0f);
    m_library.channelPlay(channel, false);
    // While muted the stream plays on at level 0. Unmuting raises it later, through SetVolume.
    if (!m_muted)
        m_library.channelSlideAttribute(channel, audio::Attribute::Volume,
                                        float(m_settings.SavedVolume) / 100.0f, kCrossFadeMs);
    const audio::Handle previous = m_state.PreviousChannel;
    // PreviousChannel keeps its value after this, so it is meaningful just between takeChannel and
    // here; from now on m_retiring owns the handle.
    if (previous && previous != channel) {
        m_library.channelSlideAttribute(previous, audio::Attribute::Volume, 0.0f, kCrossFadeMs);
        retire(previous, kCrossFadeMs);
    }
}

void Player::retire(audio::Handle handle, int ms)
{
    if (!handle)
        return;
    // The task captures the handle, not a position in the queue, because older entries may leave
    // before it fires.
    const Timeline::TaskId task = m_timeline->after(ms, [this, handle] { freeRetired(handle); });
    m_retiring.push_back({handle, task});
    // With four streams fading, a fifth pushes out the front one: its task is cancelled before the
    // free, so that the same handle is not freed a second time later.
    while (m_retiring.size() > kMaxRetiring) {
        const Retiring oldest = m_retiring.front();
        m_retiring.pop_front();
        m_timeline->cancel(oldest.task);
        m_library.streamFree(oldest.handle);
    }
}

void Player::freeRetired(audio::Handle handle)
{
    const auto at = std::find_if(m_retiring.begin(), m_retiring.end(),
                                 [handle](const Retiring& fading) { return fading.handle == handle; });
    if (at == m_retiring.end())
        return;
    m_retiring.erase(at);
    m_library.streamFree(handle);
}

void Player::cancelPause()
{
    if (m_pauseTask)
        m_timeline->cancel(m_pauseTask);
    // Zero stands for no pending pause, so calling this repeatedly is harmless.
    m_pauseTask = 0;
}

// --- transport ---

void Player::PlayOrResume()
{
    // Resuming keeps the stream and its position. Without a pause, Play starts the current row
    // from its beginning, which is what the repeat-one mode relies on.
    if (m_paused) {
        // Also in the middle of the pause fade: the pause never lands.
        cancelPause();
        m_paused = false;
        m_library.channelSlideAttribute(m_state.Channel, audio::Attribute::Volume,
                                        targetVolume(m_settings.SavedVolume), kVolumeSlideMs);
        m_library.channelPlay(m_state.Channel, false);
        setTimers(true);
        setPlayShown(false);
        return;
    }
    // A mode whose list is gone does nothing. In folder mode the row may come out as -1, which
    // playFolderRow turns away.
    if (m_modeTab == ModeTab::Playlist && m_playlist)
        nPlaySoung(*m_playlist);
    else if (m_modeTab == ModeTab::Folder && m_folder)
        playFolderRow(m_folder->playing() >= 0 ? m_folder->playing() : m_folder->nextSelected(-1));
}

void Player::PausePlayback()
{
    // A pause while a track or station opens calls the open off: the stream that plays
    // pauses, so nothing starts under the pause and the window, the tray and the media
    // controls keep showing one paused song. With nothing to pause (nothing played, or
    // the last track ran out while the next one opened) the player is stopped.
    if (m_job) {
        cancelOpen();
        if (m_library.channelIsActive(m_state.Channel) == audio::Activity::Stopped) {
            StopPlayback(false);
            return;
        }
    }
    if (m_library.channelIsActive(m_state.Channel) == audio::Activity::Stopped)
        return;
    // The buttons and the clock change at once, while the sound still fades; the channel itself is
    // paused when the task below fires.
    setPlayShown(true);
    setTimers(false);
    m_paused = true;
    const audio::Handle channel = m_state.Channel;
    m_library.channelSlideAttribute(channel, audio::Attribute::Volume, 0.0f, kStopFadeMs);
    cancelPause();
    // Both tests are made when the fade ends: a resume clears m_paused, and a track change or stop
    // replaces Channel, so the captured handle is paused just if it is still the current one.
    m_pauseTask = m_timeline->after(kStopFadeMs, [this, channel] {
        m_pauseTask = 0;
        if (m_paused && m_state.Channel == channel)
            m_library.channelPause(channel);
    });
}

void Player::StopPlayback(bool fade)
{
    cancelOpen();
    cancelPause();
    setLyricsShown(false);
    m_paused = false;

    setTimers(false);
    setPlayShown(true);
    setPositionEnabled(false);
    // The value is clamped into the present range, so after a segment of 60..180 the slider
    // returns to 60 rather than 0.
    setPosition(0);

    m_currentTitle.clear();
    setCaptionAndTip(QString::fromUtf8(kAppTitle), QString::fromUtf8(kAppTitle));
    setStatus(QStringLiteral("已停止 ..."));
    emit layoutRequested();
    emit stopped();

    // A track that ran out has nothing to fade. Its handle stays in Channel, and the next
    // takeChannel moves it on to be retired, or the destructor frees it.
    if (m_library.channelIsActive(m_state.Channel) == audio::Activity::Stopped)
        return;
    const audio::Handle channel = m_state.Channel;
    // Cleared before the fade so that a track started meanwhile does not see this stream as its
    // previous one and retire it twice.
    m_state.Channel = 0;
    if (fade) {
        m_library.channelSlideAttribute(channel, audio::Attribute::Volume, 0.0f, kStopFadeMs);
        retire(channel, kStopFadeMs);
    } else {
        m_library.streamFree(channel);
    }
    if (m_settings.SetMSN == 1 && m_notice)
        m_notice->SendNowPlaying(QStringLiteral("0"), QStringLiteral("{0} - {1}"), QString());
}

void Player::SeekTo(int seconds)
{
    setTimers(false);
    setPosition(seconds);
    // Seeks to the clamped m_posValue, not to `seconds`: in a segment of 60..180 a request for 30
    // lands on 60, and `seeked` reports that same value.
    m_library.channelSetPosition(m_state.Channel, m_library.channelSeconds2Bytes(m_state.Channel, m_posValue));
    setTimers(true);
    emit seeked(m_posValue);
}

void Player::SetVolume(int volume)
{
    volume = std::clamp(volume, 0, 100);
    m_volumeStep = volumeStepOf(volume);
    // The target is 0 while muted, yet the chosen volume is still stored and shown, so a change
    // made during mute takes effect on unmuting.
    m_library.channelSlideAttribute(m_state.Channel, audio::Attribute::Volume, targetVolume(volume),
                                    kVolumeSlideMs);
    m_settings.SavedVolume = volume;
    writeSetting(QStringLiteral("SavedVolume"), volume);
    m_volumeSlider = volume;
    emit volumeChanged(volume);
}

void Player::SetMute(MuteButton button)
{
    // The flag must change before SetVolume, which reads it through targetVolume. With the slider
    // at 40, muting slides the channel to 0 and unmuting slides it back to 0.4; the saved volume
    // is 40 either way.
    m_muted = button == MuteButton::Mute;
    emit mutedChanged(m_muted);
    SetVolume(m_volumeSlider);
}

void Player::setLoopIndex(int loopIndex)
{
    m_settings.LoopIndex = loopIndex;
    writeSetting(QStringLiteral("LoopIndex"), loopIndex);
    emit loopIndexChanged(loopIndex);
}

// --- play order ---

void Player::nPlaySoung(PlaylistModel& list)
{
    // The playing row wins over the selection, so callers that want another row must mark it
    // first, as stepAndPlay does.
    int row = list.playing();
    if (row < 0)
        row = list.nextSelected(-1);
    if (list.ListCount() == 0 || row < 0)
        return;
    m_paused = false;

    // A copy, since the open ends later and the list may have changed or been deleted by then. The
    // callbacks hold the file name, the row and a guarded pointer, never a reference into the
    // list.
    const clsItem song = list.Songs().Item(row);
    const QPointer<PlaylistModel> listRef(&list);
    if (IsStreamAddress(song.File)) {
        startOpen(OpenJob{song.File, true, 0, 0, listRef,
                          [this, file = song.File, row, listRef](const OpenOutcome& outcome) {
                              if (outcome.opened)
                                  takePlayingSong(file, row, listRef);
                              afterPlaylistOpen(file, row, listRef, outcome.titleFields);
                          }});
        return;
    }
    // Length is passed as the end position, not as a duration: Offset 60 with Length 180 plays the
    // 120 seconds from 60 to 180, and Length 0 plays the whole file.
    startOpen(OpenJob{song.File, false, song.Offset, song.Length, nullptr,
                      [this, file = song.File, row, listRef, title = song.Title](const OpenOutcome& outcome) {
                          if (outcome.opened) {
                              // The tags go into the row before takePlayingSong copies it, so
                              // playingSong() gets them too.
                              storeRowTags(file, row, listRef, outcome.rowTags);
                              takePlayingSong(file, row, listRef);
                          }
                          // Set after a failed open as well; afterPlaylistOpen replaces it when
                          // display titles are set and a stream is held.
                          m_currentTitle = rowHolds(listRef, row, file) ? listRef->Songs().Title(row) : title;
                          emit trayTipChanged(QString::fromUtf8(kAppTitle) + QStringLiteral("\r\n") + m_currentTitle);
                          afterPlaylistOpen(file, row, listRef, outcome.titleFields);
                      }});
}

void Player::afterPlaylistOpen(const QString& file, int row, const QPointer<PlaylistModel>& list,
                               const FileTitleFields& ownFields)
{
    // Also after a failed open while another stream plays: the transport stays on.
    if (!m_state.Channel)
        return;
    if (m_titles) {
        // The row is used only while it still holds the song that was asked for.
        if (rowHolds(list, row, file))
            m_titles->UpdateFileTitle(file, row, list->Songs());
        else
            m_titles->UpdateFileTitle(file, ownFields);
        m_currentTitle = m_titles->CurrentTitle();
    }
    switchTransportOn();
}

void Player::takePlayingSong(const QString& file, int row, const PlaylistModel* list)
{
    // If the row has moved or changed, the bare item made by openFinished stays in place.
    if (rowHolds(list, row, file)) {
        m_playingSong = list->Songs().Item(row);
        m_playingSong.Http = m_playingSong.Http || m_isStream ? 1 : 0;
    }
}

void Player::storeRowTags(const QString& file, int row, PlaylistModel* list, const std::optional<clsItem>& tags)
{
    // A Tag of 0 marks a row whose tags are unread. A row that was read while the file opened
    // keeps what it has.
    if (tags && rowHolds(list, row, file) && list->Songs().Item(row).Tag == 0)
        list->setSongTags(row, *tags);
}

int Player::commandRows() const
{
    const PlaylistModel* list = m_modeTab == ModeTab::Playlist ? m_playlist.data()
                                : m_modeTab == ModeTab::Folder ? m_folder.data()
                                                               : nullptr;
    return list ? list->ListCount() : 0;
}

void Player::switchTransportOn()
{
    setTimers(true);
    setPlayShown(false);
    // A stream has no length, so its range collapses to 0..0 and seeking is off. A file already
    // got its range in commitFile. After a failed open m_isStream still describes the stream that
    // goes on playing.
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
    // StepSelection reads this flag, so it is set first. It is written on every step, which keeps
    // an earlier random pick from leaking into a plain next.
    m_order.RandomStep = random;
    m_order.StepSelection(list, backwards, m_settings.LoopIndex);
    // Activating the first selected row marks it as playing and plays it.
    const int row = list.nextSelected(-1);
    if (row < 0)
        return;
    // Needed for a random pick, which selects a row without marking it; nPlaySoung would otherwise
    // play the old marked row again.
    list.setPlaying(row);
    nPlaySoung(list);
}

void Player::playFolderRow(int row)
{
    if (!m_folder || row < 0 || row >= m_folder->ListCount())
        return;
    m_paused = false;
    const QString file = m_folder->Songs().File(row);
    const QPointer<PlaylistModel> folder = m_folder;
    startOpen(OpenJob{file, false, 0, 0, nullptr, [this, file, row, folder](const OpenOutcome& outcome) {
                          // openFinished has already cleared its job, so this stop calls off no
                          // open of its own.
                          if (outcome.missing) {
                              StopPlayback(true);
                          } else {
                              setTimers(true);
                              setPositionEnabled(true);
                              setPlayShown(false);
                          }
                          if (!m_state.Channel)
                              return;
                          if (outcome.opened)
                              takePlayingSong(file, row, folder);
                          if (m_titles) {
                              m_titles->UpdateFileTitle(file, outcome.titleFields);
                              m_currentTitle = m_titles->CurrentTitle();
                          } else {
                              // Drops just the last suffix: "a.b.mp3" is shown as "a.b".
                              m_currentTitle = QFileInfo(file).completeBaseName();
                          }
                          if (!rowHolds(folder, row, file))
                              return;  // the folder list changed meanwhile
                          // The mark and the stored LastSong follow the open here, so a row that
                          // was asked for but superseded by a newer open is not recorded.
                          folder->setPlaying(row);
                          writeSetting(QStringLiteral("LastSong"), row);
                          emit lastSongChanged(row);
                      }});
}

void Player::runCommand(Command command)
{
    switch (command) {
    case Command::Play: PlayOrResume(); return;
    case Command::Pause: PausePlayback(); return;
    case Command::Stop: StopPlayback(true); return;
    case Command::Previous:
    case Command::Next:
    case Command::Random: break;
    }
    if (m_modeTab == ModeTab::Playlist && m_playlist) {
        // Random shares the "next" path; the flag passed along makes the step a random pick, so
        // the direction does not matter.
        if (command == Command::Previous)
            nPrevTrkSoung(*m_playlist, false);
        else
            nNextTrkSoung(*m_playlist, command == Command::Random);
    } else if (m_modeTab == ModeTab::Folder && m_folder) {
        m_order.RandomStep = command == Command::Random;
        m_order.StepSelection(*m_folder, command == Command::Previous, m_settings.LoopIndex);
        // The selection, not the playing mark, says which row was chosen, since a random step
        // leaves the mark alone. An empty folder gives no row and nothing plays.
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
        // The position is refreshed before the end test below; otherwise a value left by the
        // previous track could match the new maximum.
        setPosition(int(std::nearbyint(position)));
        // A track also ends when its stream ran out before the range's end (a CUE end
        // past the end of the file). While the next track opens, its end is not taken
        // for the end of the one asked for.
        const bool ranOut = m_library.channelIsActive(m_state.Channel) == audio::Activity::Stopped;
        // When endOfTrack has run a command, the tick ends here so it does not write a playing
        // status over what the command has just shown.
        if (!m_job && (m_posValue == m_posMax || ranOut) && endOfTrack())
            return;
    }
    if (m_windowVisible) {
        // Time counts from the start of the segment: at position 75 in a range of 60..180 the
        // status shows 15 seconds.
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
        runCommand(Command::Stop);
        return true;
    }
    // Modes act through the ordinary commands, so an automatic step behaves like a button press.
    // An unknown mode returns false, and the tick goes on updating the display.
    switch (m_settings.LoopIndex) {
    case kLoopOff: runCommand(Command::Stop); return true;
    case kRepeatOne: runCommand(Command::Play); return true;
    case kLoopUp: runCommand(Command::Previous); return true;
    case kLoopDown: runCommand(Command::Next); return true;
    case kShuffle: runCommand(Command::Random); return true;
    default: return false;
    }
}

// --- helpers ---

void Player::setTimers(bool on)
{
    // Repeated calls with the same state neither restart the interval nor signal listeners again.
    if (on == m_timeline->clockOn())
        return;
    m_timeline->setClock(on, kClockMs, [this] { tick(); });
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
    // Keeps the maximum from falling below the minimum, which the clamp in setPosition requires. A
    // segment of 200..180 becomes 200..200 and counts as ended on its first tick.
    m_posMax = std::max(minimum, maximum);
    emit positionRangeChanged(m_posMin, m_posMax);
    // Pulls the old value into the new range and reports it, so the slider never holds a value
    // outside its limits.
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
    if (m_settings.store)
        m_settings.store->setValue(QStringLiteral("Setting"), key, value);
}

}  // namespace sonelle::engine
