#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace sonelle {
class PlaylistModel;
}

namespace sonelle::engine {

// The play modes (`LoopIndex`): what the clock does at the end of a track.
enum PlayMode {
    kLoopOff = 1,       // "關閉循環": stop
    kRepeatOne = 2,     // "單曲播放": the same row again
    kLoopUp = 3,        // "循環播放↑": previous row, wrapping
    kLoopDown = 4,      // "循環播放↓": next row, wrapping
    kShuffle = 5,       // "隨機播放": a random row; every step is random
};

// A row whose file text begins with "MMS" or "HTTP" in any letter case (https too) is an
// internet stream.
bool IsStreamAddress(const QString& file);

// Which row plays next: the steps of a playlist or the folder list and the random pick.
class PlayOrder {
public:
    // Set by every step: true for a random pick whatever the mode, false for previous and
    // next.
    bool RandomStep = false;
    // The permutation built for the last random pick, indexed first..last.
    std::vector<std::int32_t> ShuffleOrder;

    // A fresh permutation of first..last (empty when last < first): a generator seeded
    // from the clock swaps each element with one picked uniformly.
    void BuildShuffleOrder(int first, int last);

    // Moves the selection of `list` one row backwards or forwards from the playing row,
    // wrapping at both ends, and marks the new row as playing; or, with `loopIndex` 5 or
    // RandomStep set, selects a random row and leaves the mark alone. The chosen row is
    // selected alone and focused (so the view scrolls to it). Nothing for an empty list.
    // Returns the chosen row, -1 for none.
    int StepSelection(PlaylistModel& list, bool backwards, int loopIndex);
};

}  // namespace sonelle::engine
