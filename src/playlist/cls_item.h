#pragma once

#include <QString>

namespace sonelle {

// One song as a single object: the thirteen fields of a row of a song list. Used when a
// list is taken apart and rebuilt in another order (the objects go into a clsArray).
//
// Texts are empty when the value is not available. Numbers are signed 32-bit. The flags
// Tag, Http and Cue count as set for any value other than 0; the player sets them to 1.
struct clsItem {
    QString File;    // local path, stream address, or for a CUE segment the audio file
    QString Title;   // for a stream: the address itself
    QString Artist;
    QString Album;
    QString Track;   // as the tag gives it ("3", "3/12")
    QString Year;    // a date text, not always only a year
    int Time = 0;    // duration in whole seconds; 0 unknown (-1 in the process-wide lists)
    int Tag = 0;     // 0: the descriptive fields are still to be read from the file
    int Http = 0;    // File is an internet stream address
    int Cue = 0;     // a segment of a larger file described by a CUE sheet
    int Offset = 0;  // segment start inside File, whole seconds
    int Length = 0;  // segment END inside File, whole seconds; 0 plays to the end
    int Ranking = 0; // carried and stored, never interpreted; read and written as decimal

    // Ranking as the decimal text it is stored as.
    QString rankingText() const { return QString::number(Ranking); }
    // Takes the number a decimal text holds; text that is no number gives 0.
    void setRankingText(const QString& text) { Ranking = text.trimmed().toInt(); }

    friend bool operator==(const clsItem&, const clsItem&) = default;
};

}  // namespace sonelle
