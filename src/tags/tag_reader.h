#pragma once

#include "tags/tag_fields.h"

#include <QString>

namespace sonelle {

struct clsItem;

// The tag fields of one audio file as the tag editor shows them, read through MediaInfo:
// the artist falls back to the performer, the album artist is the composer (else an
// APEv2 "Album Artist" item), the year is
// the recorded date or else the encoded date, the track is "position/total" when a
// total is known, the comment has " / " and the lyrics " / " and "／" turned into CR LF
// line breaks (MediaInfo joins lines with " / ").
// A file MediaInfo cannot open gives empty fields.
TagFields ReadTagFields(const QString& path);

// The descriptive fields of a song as the playlist and folder views show them.
struct SongTags {
    QString Title;   // the tag title, else the file name without folder and extension
    QString Artist;  // "Artist", else "Performer"
    QString Album;
    QString Year;    // recorded date, else encoded date
    QString Track;   // the position only, without the total
    int Time = 0;    // duration in whole seconds, rounded down
};

// Reads the song fields of `path`. False (and `tags` untouched) when MediaInfo cannot
// open the file.
bool ReadSongTags(const QString& path, SongTags& tags);

// The lazy tag filling of a song row: when `song.Tag` is 0 and MediaInfo opens
// `song.File`, fills Title, Artist, Album, Year, Track and Time from the file, sets
// `Tag` = 1 and returns true; the caller adds `Time` to its running total. A file that
// cannot be opened leaves the song as it is (Tag stays 0, so it is tried again later).
// A song whose Tag is already set, a stream among them, is not opened.
bool FillSongTags(clsItem& song);

}  // namespace sonelle
