#pragma once

#include <QRect>
#include <QSize>

namespace sonelle {

// Where the parts of the main window go for an inner size, in pixels of the window's
// client area. Pure arithmetic, so the numbers can be checked without a window.
struct MainLayout {
    static constexpr int kToolbarHeight = 28;
    static constexpr int kToolbarWidth = 314;
    static constexpr int kMuteBarWidth = 29;
    static constexpr int kVolumeWidth = 54;
    static constexpr int kStatusHeight = 18;
    static constexpr int kLyricsHeight = 66;
    static constexpr int kTabHeaderHeight = 21;  // the least; taller where the tabs' font needs it
    static constexpr int kSpectrumWidth = 250;
    static constexpr int kTitleWidth = 230;
    static constexpr int kTitleHeight = 20;
    // The smallest outer size of the window, in twips (15 a pixel).
    static constexpr QSize kMinimumTwips{9000, 6100};

    QRect picToolbar, picSliderH, picToolMutebar, picSliderVolH;
    QRect picInfo;         // the lyrics panel (only shown with lyrics)
    QRect eLyric;          // width of each lyrics line; their tops are the panel's business
    QRect picTitle;        // the playlist summary in the tab row
    QRect picTab;          // the mode tab strip
    QRect modeContainer;   // picPlistMode and picFolderMode, below the tab headers
    QRect picStatusBar, ePic, picBarSize;
};

// The layout of an inner size W × H, with or without the lyrics panel, below mode tabs
// whose headers are `tabHeaderHeight` px high (never less than kTabHeaderHeight).
MainLayout computeMainLayout(QSize inner, bool lyricsShown, int tabHeaderHeight = MainLayout::kTabHeaderHeight);

// The smallest inner size in pixels (the outer minimum less the frame around the client
// area).
QSize minimumInnerSize(QSize frame);

}  // namespace sonelle
