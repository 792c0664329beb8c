#pragma once

#include <QString>

#include <array>
#include <optional>

namespace sonelle {

class clsSongArray;

// The timing of the three lyric lines: which entries of LyricLines are the previous,
// current and next line at a playing position. Pure functions; the main window draws
// what they pick on every tick of the song timer.

// The time of a timed entry in milliseconds, before LyricOffset. A timed entry has "[" as
// its 1st character, ":" as its 4th, a "]" at or after its 7th, and two-digit minutes
// (characters 2-3) and seconds (5-6). The fraction runs from the 8th character to that "]"
// when the 7th is not "]" itself: 1, 2 or 3 digits count as tenths, hundredths or
// milliseconds; no digit, more than three or anything else counts as 0. The fraction is
// SUBTRACTED from the whole seconds, so that with a clock that moves in whole seconds a
// line tagged 12.5 s shows from second 12 on instead of second 13.
// Empty for an entry that is not timed (tag entries such as "[ti:Song] ", times of 100
// minutes or more, text that is no number in the minutes or seconds).
std::optional<double> LyricEntryTimeMs(const QString& entry);

// The text drawn for an entry: everything after the first "]" from its 7th character on,
// or the whole entry when there is none. For a timed entry this is a blank and the lyric.
QString LyricEntryText(const QString& entry);

// What the lyric lines show at a position.
struct LyricsFrame {
    bool drawn = false;  // false: no line reached yet, the boxes keep what they show
    int currentIndex = -1;
    QString previous;  // empty when the current entry is the first of the list
    QString current;
    QString next;      // empty when the current entry is the last of the list
};

// The lines at `positionSeconds` of the playing stream (its fraction dropped) with
// LyricOffset `lyricOffsetMs` (an entry's time minus the offset, rounded to a whole
// millisecond, is when it becomes current). The current entry is the last timed entry
// before the first one whose time is later than now; the previous and next lines are the
// entries beside it in the list, timed or not. Nothing is drawn for an empty list or
// before the first line.
LyricsFrame LyricsAt(const clsSongArray& LyricLines, double positionSeconds, double lyricOffsetMs);

// The right-click menu on the lyric lines: each item moves LyricOffset by half a second.
// The change takes effect at the next tick; neither the lyrics file nor the settings
// file is touched.
struct LyricOffsetMenuItem {
    const char16_t* text;
    double changeMs;
};
inline constexpr std::array<LyricOffsetMenuItem, 2> kLyricOffsetMenu{{
    {u"延遲半秒", -500.0},  // every line comes half a second later
    {u"提前半秒", +500.0},  // every line comes half a second earlier
}};

}  // namespace sonelle
