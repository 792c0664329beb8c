/*
 * Computes the rectangles of the main window's parts from the inner size alone, touching no
 * widget. The toolbar row is chained left to right, the status row is anchored to the bottom edge,
 * and the tab area takes the height left between them.
 */
#include "ui/main/main_layout.h"

#include "core/window_placement.h"

#include <algorithm>

namespace sonelle {

MainLayout computeMainLayout(QSize inner, bool lyricsShown, int tabHeaderHeight)
{
    using L = MainLayout;
    const int W = inner.width();
    const int H = inner.height();
    const int lyrics = lyricsShown ? L::kLyricsHeight : 0;
    const int belowToolbar = L::kToolbarHeight + 1;
    const int gripTop = H - (L::kStatusHeight - 2);

    MainLayout layout;
    layout.picToolbar = {0, 0, L::kToolbarWidth, L::kToolbarHeight};
    // QRect::right() is left + width - 1, hence the + 1 here and below. With W = 600 the slider
    // gets 314..516, the mute bar 517..545 and the volume 546..599.
    const int sliderLeft = layout.picToolbar.right() + 1;
    layout.picSliderH = {sliderLeft, 0, W - sliderLeft - L::kMuteBarWidth - L::kVolumeWidth, L::kToolbarHeight};
    layout.picToolMutebar = {layout.picSliderH.right() + 1, 0, L::kMuteBarWidth, L::kToolbarHeight};
    layout.picSliderVolH = {layout.picToolMutebar.right() + 1, 0, L::kVolumeWidth, L::kToolbarHeight};

    layout.ePic = {W - 263, gripTop, L::kSpectrumWidth, L::kStatusHeight - 2};
    layout.picBarSize = {W - 14, gripTop, 14, L::kStatusHeight - 2};
    layout.picStatusBar = {0, H - L::kStatusHeight, W, L::kStatusHeight};

    layout.picInfo = {0, belowToolbar, W + 500, L::kLyricsHeight};
    layout.eLyric = {0, 0, W, 0};
    layout.picTitle = {W - L::kTitleWidth, belowToolbar + lyrics, L::kTitleWidth, L::kTitleHeight};
    // The 2 leaves one free pixel row under the toolbar and one above the status bar.
    layout.picTab = {0, belowToolbar + lyrics, W, H - 2 - L::kToolbarHeight - L::kStatusHeight - lyrics};
    const int header = std::max(tabHeaderHeight, int(L::kTabHeaderHeight));
    layout.modeContainer = {0, layout.picTab.top() + header, W, layout.picTab.height() - header};
    return layout;
}

QSize minimumInnerSize(QSize frame)
{
    return {pixelsFromTwips(MainLayout::kMinimumTwips.width()) - frame.width(),
            pixelsFromTwips(MainLayout::kMinimumTwips.height()) - frame.height()};
}

}  // namespace sonelle
