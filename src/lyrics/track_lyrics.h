#pragma once

#include "core/text_codec.h"

#include <QString>

namespace sonelle {

class clsSongArray;

// The lyrics file of an audio file: the same folder and base name with the extension
// ".lrc". When that exact name is missing, a file of the folder whose name matches it
// without regard to case is taken ("Song.LRC" beside "song.mp3", as lyrics copied from
// systems that ignore case are often named). Empty when there is no such file.
QString LyricsFileFor(const QString& audioFile);

// The lyrics steps of the track opener for a local file, CD track or CUE segment that has
// just started (streams have no lyrics). With `lyricSetting` 1 (the `Lyric` option) and a
// lyrics file beside the audio file: the file is read into LyricLines (ReadLyrics),
// LyricOffset is reset to 0, and the result is true. Without a lyrics file: false, and
// LyricLines keeps its old entries (they are hidden, not drawn). With the option off:
// LyricLines is cleared and the result is false.
//
// The result is the new `LyricsShown`: the caller shows (true) or hides the three lyric
// lines with cleared contents and lays out the main window again.
bool LoadTrackLyrics(const QString& audioFile, int lyricSetting, clsSongArray& LyricLines,
                     double& lyricOffsetMs,
                     const QString& codePage = QString::fromLatin1(kDefaultCodePage));

}  // namespace sonelle
