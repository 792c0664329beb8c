#pragma once

#include <QString>

namespace sonelle {

// The tags of one file as the tag editor shows them and the tag writer saves them.
// An empty text means the field is absent: the writer leaves its frame or item out.
// Line breaks in Comment and Lyrics are CR LF.
struct TagFields {
    QString Title;
    QString Artist;
    QString Album;
    QString AlbumArtist;  // read from the composer field; written as TPE2 and TCOM
    QString Year;
    QString Comment;
    QString Track;        // "3" or "3/12"
    QString Genre;        // always the name, never a genre number
    QString Lyrics;       // ID3v2 only (USLT); APEv2 carries no lyrics

    friend bool operator==(const TagFields&, const TagFields&) = default;
};

}  // namespace sonelle
