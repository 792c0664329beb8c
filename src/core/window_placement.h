#pragma once

#include <QPoint>
#include <QSize>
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

constexpr int pixelsFromTwips(int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }
constexpr int twipsFromPixels(int pixels) { return pixels * kTwipsPerPixel; }

// Position to restore, in twips (x = Left, y = Top). A stored top below 0 or more than
// the screen height minus 1000 twips centres the window vertically, using the size the
// window has now; likewise the left edge against the screen width.
QPoint restoredPosition(int storedLeft, int storedTop, QSize screenTwips, QSize windowTwips);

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
