/*
 * Translates between the player's own numbers and the values MPRIS clients exchange, keeping no
 * state between calls. Going out, a song becomes a Metadata map and one loop index becomes a
 * LoopStatus text plus a Shuffle flag. Coming in, either of those two properties is folded back
 * into a single index, which is why both conversions take the present index as well.
 */
#include "desktop/mpris_values.h"

#include "engine/play_order.h"

#include <QDBusObjectPath>
#include <QStringList>
#include <QUrl>

#include <cmath>

namespace sonelle::desktop {

QString mprisTrackId(quint64 serial)
{
    if (serial == 0)
        return QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
    return QStringLiteral("/org/sonelle/track/%1").arg(serial);
}

QVariantMap mprisMetadata(const MprisSong& song)
{
    QVariantMap map;
    // The id must go out as a D-Bus object path, not as a plain string, hence the wrapper inside
    // the variant.
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(mprisTrackId(song.serial))));
    if (song.serial == 0)
        return map;
    if (song.lengthUs > 0)
        map.insert(QStringLiteral("mpris:length"), qlonglong(song.lengthUs));
    const auto put = [&map](const char* key, const QVariant& value, bool present) {
        if (present)
            map.insert(QLatin1String(key), value);
    };
    put("xesam:title", song.title, !song.title.isEmpty());
    put("xesam:artist", QStringList{song.artist}, !song.artist.isEmpty());
    put("xesam:album", song.album, !song.album.isEmpty());
    const QString url = song.stream ? song.location : QUrl::fromLocalFile(song.location).toString(QUrl::FullyEncoded);
    put("xesam:url", url, !song.location.isEmpty());
    put("mpris:artUrl", QUrl::fromLocalFile(song.coverFile).toString(QUrl::FullyEncoded), !song.coverFile.isEmpty());
    return map;
}

QString loopStatusOf(int loopIndex)
{
    switch (loopIndex) {
    case engine::kRepeatOne: return QStringLiteral("Track");
    case engine::kLoopUp:
    case engine::kLoopDown:
    case engine::kShuffle: return QStringLiteral("Playlist");
    default: return QStringLiteral("None");
    }
}

bool shuffleOf(int loopIndex)
{
    return loopIndex == engine::kShuffle;
}

std::optional<int> loopIndexForStatus(int current, const QString& loopStatus)
{
    if (loopStatus == QLatin1String("None"))
        return engine::kLoopOff;
    if (loopStatus == QLatin1String("Track"))
        return engine::kRepeatOne;
    if (loopStatus == QLatin1String("Playlist")) {
        // Shuffle counts as looping, so a client that sets "Playlist" does not switch Shuffle off
        // by doing so.
        const bool looping = current == engine::kLoopUp || current == engine::kLoopDown || current == engine::kShuffle;
        return looping ? current : engine::kLoopDown;
    }
    return std::nullopt;
}

int loopIndexForShuffle(int current, bool shuffle)
{
    if (shuffle)
        return engine::kShuffle;
    // Only shuffle itself is replaced; repeat-one or a loop upwards survives a client sending
    // Shuffle false again.
    return current == engine::kShuffle ? engine::kLoopDown : current;
}

std::optional<int> volumeFromMpris(double volume)
{
    // NaN fails both comparisons below and would reach lround, which has no defined result for it.
    if (std::isnan(volume))
        return std::nullopt;
    if (volume <= 0)
        return 0;
    if (volume >= 1)
        return 100;
    // Rounded, not cut off: 0.29 * 100 is slightly below 29 in a double and would otherwise become
    // 28.
    return int(std::lround(volume * 100));
}

}  // namespace sonelle::desktop
