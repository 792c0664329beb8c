#pragma once

#include <QIcon>
#include <QImage>

namespace sonelle {

// The pictures of the main window's toolbars and of the window itself.
//
// Each toolbar picture comes from the desktop's icon theme by its freedesktop name and,
// where the theme has none (or the environment sets SONELLE_NO_ICON_THEME=1), from our
// own drawn icons in the resources, so no button is ever blank. The strips are laid out
// for clsToolbar::AddBitmap: 22 × 22 cells side by side on a white background, white
// being the transparent colour; the pictures themselves hold no pure white.
//
// UI thread only (icon themes and painting on images are not thread-safe here).

inline constexpr int kToolbarImageSize = 22;
inline constexpr int kToolbarImageCount = 13;
inline constexpr int kMuteImageCount = 2;

// The toolbar's strip, 13 cells: 0 play, 1 pause, 2 stop, 3 previous, 4 next, 5 random,
// 6 (not used by a button), 7 equalizer, 8 open, 9 (not used), 10 options, 11 exit,
// 12 play mode.
QImage toolbarStrip();
// The mute bar's strip, 2 cells: 0 the mute button (sound on), 1 the unmute button.
QImage muteStrip();
// The window and tray icon, in the sizes a desktop asks for.
QIcon appIcon();

}  // namespace sonelle
