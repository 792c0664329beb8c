#pragma once

#include <QString>

namespace sonelle {

// The fields of one track while a CUE sheet is read.
struct clsCueTrack {
    int Track = 0;   // the track number
    QString Time;    // start of INDEX 01 as minutes:seconds:frames (75 frames a second)
    QString Artist;
    QString Title;

    friend bool operator==(const clsCueTrack&, const clsCueTrack&) = default;
};

}  // namespace sonelle
