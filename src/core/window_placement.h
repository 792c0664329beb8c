#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <algorithm>
#include <climits>

namespace sonelle {

class SettingsStore;

// The main window's placement as kept in [Windows] of the settings file: position and
// size in twips (15 a pixel), State 0 normal, 1 minimised, 2 maximised.
inline constexpr int kTwipsPerPixel = 15;
inline constexpr int kStateNormal = 0;
inline constexpr int kStateMinimized = 1;
inline constexpr int kStateMaximized = 2;

// How the player was asked to show its window: by --minimized or --maximized, or by a
// plain start (a launcher's "show normally", which restores the stored state).
enum class ShowRequest { Normal, Minimized, Maximized };

// Worked in 64 bits: any stored value converts without overflow (INT_MAX twips is
// 143,165,576 pixels), and pixels saturate at the ends of the int range as twips.
constexpr int pixelsFromTwips(int twips)
{
    return int((static_cast<long long>(twips) + kTwipsPerPixel / 2) / kTwipsPerPixel);
}
constexpr int twipsFromPixels(int pixels)
{
    return int(std::clamp(static_cast<long long>(pixels) * kTwipsPerPixel, static_cast<long long>(INT_MIN),
                          static_cast<long long>(INT_MAX)));
}

// Position to restore, in twips (x = Left, y = Top). A stored top below 0 or more than
// the screen height minus 1000 twips centres the window vertically, using the size the
// window has now; likewise the left edge against the screen width.
QPoint restoredPosition(int storedLeft, int storedTop, QSize screenTwips, QSize windowTwips);

// A window at `position` with `size` (pixels; any int values) made to fit `available`,
// the screen without its panels: each side no longer than the area's (nor shorter than
// `minimum`, which wins on a screen too small for it), then moved the least that puts it
// inside the area, its top-left corner kept on the area when it cannot fit whole. An
// empty area leaves the size (bounded below by `minimum`) and the position as they are.
QRect fittedPlacement(QPoint position, QSize size, QRect available, QSize minimum);

// The state to apply: --maximized gives 2, --minimized 1, a plain start the stored one.
int restoredState(ShowRequest request, int storedState);

struct StoredPlacement {
    int left = 0, top = 0, width = 0, height = 0, state = 0;  // twips; numeric reading
};
StoredPlacement readPlacement(const SettingsStore& settings);

// Writes position, then State, then size; position and size only in the normal state,
// so a window closed maximised keeps the last normal placement.
void savePlacement(SettingsStore& settings, int state, QPoint positionTwips, QSize sizeTwips);

}  // namespace sonelle
