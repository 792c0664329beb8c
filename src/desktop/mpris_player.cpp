/*
 * Maps the D-Bus player interface onto MprisService and keeps no state but the pointer to it.
 * Getters read through to the service, and the transport slots test the current state before they
 * act, so a call that does not fit it has no effect. Play, pause, stop and skipping go out as
 * engine commands in integer form, while seeking calls the service directly.
 */
#include "desktop/mpris_player.h"

#include "desktop/mpris_service.h"
#include "engine/player.h"

#include <cmath>
#include <limits>

namespace sonelle::desktop {

namespace {

constexpr int kPlay = int(engine::Command::Play);
constexpr int kPause = int(engine::Command::Pause);
constexpr int kStop = int(engine::Command::Stop);
constexpr int kPrevious = int(engine::Command::Previous);
constexpr int kNext = int(engine::Command::Next);

}  // namespace

MprisPlayer::MprisPlayer(MprisService* service) : QDBusAbstractAdaptor(service), m_service(service)
{
}

QString MprisPlayer::PlaybackStatus() const
{
    return m_service->playbackStatus();
}

QString MprisPlayer::LoopStatus() const
{
    return loopStatusOf(m_service->loopIndex());
}

void MprisPlayer::setLoopStatus(const QString& status)
{
    if (const std::optional<int> loopIndex = loopIndexForStatus(m_service->loopIndex(), status))
        m_service->setLoopIndex(*loopIndex);
}

bool MprisPlayer::Shuffle() const
{
    return shuffleOf(m_service->loopIndex());
}

void MprisPlayer::setShuffle(bool shuffle)
{
    m_service->setLoopIndex(loopIndexForShuffle(m_service->loopIndex(), shuffle));
}

QVariantMap MprisPlayer::Metadata() const
{
    return m_service->metadata();
}

double MprisPlayer::Volume() const
{
    return m_service->volume();
}

void MprisPlayer::setVolume(double volume)
{
    if (const std::optional<int> percent = volumeFromMpris(volume))
        m_service->setVolume(*percent);
}

qlonglong MprisPlayer::Position() const
{
    return m_service->positionUs();
}

bool MprisPlayer::CanGoNext() const
{
    return m_service->canGoNext();
}

bool MprisPlayer::CanGoPrevious() const
{
    // Going back has the same condition as going on: there are rows to play from.
    return m_service->canGoNext();
}

bool MprisPlayer::CanPlay() const
{
    return m_service->canPlay();
}

bool MprisPlayer::CanPause() const
{
    return m_service->canPause();
}

bool MprisPlayer::CanSeek() const
{
    return m_service->canSeek();
}

void MprisPlayer::Next()
{
    if (CanGoNext())
        m_service->runCommand(kNext);
}

void MprisPlayer::Previous()
{
    if (CanGoPrevious())
        m_service->runCommand(kPrevious);
}

void MprisPlayer::Pause()
{
    if (CanPause())
        m_service->runCommand(kPause);
}

void MprisPlayer::PlayPause()
{
    // Playing is tested first because CanPlay() can also be true during playback; a paused or
    // stopped player takes the second branch.
    if (CanPause())
        m_service->runCommand(kPause);
    else if (CanPlay())
        m_service->runCommand(kPlay);
}

void MprisPlayer::Stop()
{
    // Paused is not "Stopped", so this also ends a paused song.
    if (PlaybackStatus() != QLatin1String("Stopped"))
        m_service->runCommand(kStop);
}

void MprisPlayer::Play()
{
    if (PlaybackStatus() != QLatin1String("Playing") && CanPlay())
        m_service->runCommand(kPlay);
}

void MprisPlayer::Seek(qlonglong offsetUs)
{
    if (!CanSeek())
        return;
    // Computed without overflow for any offset: both terms are within ±2^63.
    const qlonglong position = m_service->positionUs();
    // positionUs() is never negative, so the subtraction cannot overflow. An offset too large to
    // add becomes one microsecond past the end, which the test below takes as a skip. At 60 s of a
    // 200 s song, +150 s gives 210 s and calls Next(), while -90 s gives -30 s and seeks to 0.
    const qlonglong target = offsetUs > std::numeric_limits<qlonglong>::max() - position ? m_service->lengthUs() + 1
                                                                                          : position + offsetUs;
    if (target > m_service->lengthUs())
        Next();
    else
        m_service->seekTo(std::max<qlonglong>(0, target));
}

void MprisPlayer::SetPosition(const QDBusObjectPath& trackId, qlonglong positionUs)
{
    // A client may still hold the id of the song before, and its position must not move the new
    // one.
    if (!CanSeek() || trackId.path() != m_service->trackId())
        return;
    if (positionUs < 0 || positionUs > m_service->lengthUs())
        return;
    m_service->seekTo(positionUs);
}

void MprisPlayer::OpenUri(const QString& uri)
{
    // Unlike the other slots, this one answers a call it cannot carry out with an error.
    if (!m_service->openUri(uri))
        m_service->refuseCall(QDBusError::NotSupported, QStringLiteral("cannot open %1").arg(uri));
}

}  // namespace sonelle::desktop
