#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace sonelle::desktop {

// The song an MPRIS Metadata map describes. Times in microseconds, as MPRIS counts them.
struct MprisSong {
    quint64 serial = 0;    // which start of a song this is (0: nothing has played)
    QString title;
    QString artist;
    QString album;
    QString location;      // a local path, or a stream address
    bool stream = false;
    qint64 lengthUs = 0;   // 0: unknown (streams)
    QString coverFile;     // a local picture of the song; empty: none
};

// The object path of the MPRIS track id of a song start, or the "no track" path.
QString mprisTrackId(quint64 serial);

// The Metadata map of a song: mpris:trackid, mpris:length, xesam:title, xesam:artist (a
// list of one), xesam:album, xesam:url and mpris:artUrl (file URLs). Empty texts are left
// out; serial 0 gives the "no track" id alone.
QVariantMap mprisMetadata(const MprisSong& song);

// LoopIndex (1..5) as MPRIS shows it. "隨機播放" (5) loops for ever through random rows:
// LoopStatus "Playlist" with Shuffle on.
QString loopStatusOf(int loopIndex);
bool shuffleOf(int loopIndex);
// The LoopIndex a LoopStatus or Shuffle setting asks for, from the present one; nullopt
// for a LoopStatus MPRIS does not name. Setting "Playlist" keeps the direction of a
// present loop (up, down or random); turning Shuffle off loops down the list.
std::optional<int> loopIndexForStatus(int current, const QString& loopStatus);
int loopIndexForShuffle(int current, bool shuffle);

// The player's volume (0..100) for an MPRIS volume (0..1; less is 0, more is 1); nullopt
// for a value that is no number.
std::optional<int> volumeFromMpris(double volume);

}  // namespace sonelle::desktop
