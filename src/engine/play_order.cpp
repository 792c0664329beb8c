/*
 * Picks the row to play next and tells stream addresses from files. StepSelection either walks the
 * list, wrapping at its ends, or draws from a freshly shuffled order, then leaves the chosen row
 * as the only selected one.
 */
#include "engine/play_order.h"

#include "playlist/playlist_model.h"

#include <chrono>
#include <cmath>
#include <random>
#include <utility>

namespace sonelle::engine {

bool IsStreamAddress(const QString& file)
{
    const QString upper = file.left(4).toUpper();
    // Only four characters are compared, so "HTTP" also covers https.
    return upper.startsWith(u"MMS") || upper == u"HTTP";
}

void PlayOrder::BuildShuffleOrder(int first, int last)
{
    ShuffleOrder.clear();
    if (last < first)
        return;
    const int count = last - first + 1;
    ShuffleOrder.resize(std::size_t(count));
    for (int i = 0; i < count; ++i)
        ShuffleOrder[std::size_t(i)] = first + i;

    std::mt19937 generator(std::uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    for (int i = first; i <= last; ++i) {
        // Rounding keeps j within first..last, both included; subtracting first turns a row into
        // an index, so with first 5, row 7 sits at 2.
        const int j = int(std::nearbyint(fraction(generator) * (last - first) + first));
        std::swap(ShuffleOrder[std::size_t(i - first)], ShuffleOrder[std::size_t(j - first)]);
    }
}

int PlayOrder::StepSelection(PlaylistModel& list, bool backwards, int loopIndex)
{
    const int n = list.ListCount();
    if (n == 0)
        return -1;
    int row;
    if (loopIndex == kShuffle || RandomStep) {
        // Rebuilt at each step, so the same row can come up twice running.
        BuildShuffleOrder(0, n - 1);
        row = ShuffleOrder.back();
        list.SetSelectList(false);
    } else {
        list.SetSelectList(false);
        const int p = list.playing();
        if (backwards)
            row = p <= 0 ? n - 1 : p - 1;
        else
            row = p >= n - 1 ? 0 : p + 1;
        list.setPlaying(row);
    }
    list.selectOnly(row);
    return row;
}

}  // namespace sonelle::engine
