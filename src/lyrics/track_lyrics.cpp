/*
 * Finds the lyrics file that belongs to an audio file and loads it into the shared list.
 * LoadTrackLyrics checks the option, then LyricsFileFor tries the exact name before searching the
 * folder, and ReadLyrics fills the list.
 */
#include "lyrics/track_lyrics.h"

#include "core/path_ops.h"
#include "lyrics/read_lyrics.h"
#include "playlist/cls_song_array.h"

#include <QDir>
#include <QFileInfo>

namespace sonelle {

QString LyricsFileFor(const QString& audioFile)
{
    const QString wanted = PathWithoutExtension(audioFile) + QStringLiteral(".lrc");
    if (QFileInfo(ApiPath(ShortPath(wanted))).isFile())
        return wanted;

    const QString folder = ParentFolder(wanted);
    const QString name = FileTitle(wanted);
    // Names are compared as they are, never matched as a pattern: song names are full of
    // "[", "]" and "*".
    const QStringList names = QDir(folder.isEmpty() ? QStringLiteral(".") : folder)
                                  .entryList(QDir::Files | QDir::Hidden, QDir::Name);
    // The listing is sorted by name, so among names differing only in case the first in that order
    // wins.
    for (const QString& candidate : names) {
        if (candidate.compare(name, Qt::CaseInsensitive) == 0)
            return folder + candidate;
    }
    return {};
}

bool LoadTrackLyrics(const QString& audioFile, int lyricSetting, clsSongArray& LyricLines,
                     double& lyricOffsetMs, const QString& codePage)
{
    if (lyricSetting != 1) {
        LyricLines.Clear();
        return false;
    }
    const QString lyricsFile = LyricsFileFor(audioFile);
    if (lyricsFile.isEmpty())
        return false;
    ReadLyrics(lyricsFile, LyricLines, codePage);
    // Reset only when a lyrics file was found; both earlier returns leave the caller's offset as
    // it was.
    lyricOffsetMs = 0;
    return true;
}

}  // namespace sonelle
