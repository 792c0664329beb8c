#pragma once

#include <QString>

#include <array>

namespace sonelle {

// The 22 commands on global hotkeys and their key codes.
//
// A hotkey code is one decimal number: modifiers x 1000 + virtual-key code. Modifiers are
// the bits below, added; virtual-key codes are the Windows numbers the settings files have
// always stored (65-90 the letters, 48-57 the digits, 112-123 F1-F12). 2070 is Ctrl+F,
// 117 F6 alone. Codes are read as 16-bit numbers: anything outside 0..32767 counts as 0,
// no key.
inline constexpr int kHotKeyAlt = 1;
inline constexpr int kHotKeyCtrl = 2;
inline constexpr int kHotKeyShift = 4;
inline constexpr int kHotKeyWin = 8;

inline constexpr int kHotKeyCount = 22;

struct HotKeyCommand {
    int number;            // 1..22; also the name the hotkey is registered under
    const char16_t* name;  // as the options window lists it
    int defaultCode;
};

// In their fixed order: entry n - 1 is command n.
inline constexpr std::array<HotKeyCommand, kHotKeyCount> kHotKeyCommands{{
    {1, u"播放", 1112},             // Alt+F1
    {2, u"暫停", 1113},             // Alt+F2
    {3, u"停止", 1114},             // Alt+F3
    {4, u"播放上一首", 1115},       // Alt+F4
    {5, u"播放下一首", 1116},       // Alt+F5
    {6, u"音量增大", 117},          // F6
    {7, u"音量降低", 118},          // F7
    {8, u"靜音", 121},              // F10
    {9, u"離開", 122},              // F11
    {10, u"開啟等化器", 1069},      // Alt+E
    {11, u"切換單曲播放", 2117},    // Ctrl+F6
    {12, u"切換循環播放", 2118},    // Ctrl+F7
    {13, u"切換隨機播放", 2119},    // Ctrl+F8
    {14, u"切換資料夾播放", 2112},  // Ctrl+F1
    {15, u"開啟檔案", 2070},        // Ctrl+F
    {16, u"開啟資料夾", 2079},      // Ctrl+O
    {17, u"開啟網址", 2072},        // Ctrl+H
    {18, u"全部清除", 2088},        // Ctrl+X
    {19, u"搜尋", 2114},            // Ctrl+F3
    {20, u"搜尋下一個", 114},       // F3
    {21, u"全部選取", 2065},        // Ctrl+A
    {22, u"反向選取", 2078},        // Ctrl+N
}};

// Whether command `number` on the chord `code` belongs to the player's window rather than
// to the whole desktop: it then acts while the window is active and is never grabbed
// from other programs. Commands 18-22 (clear, search, search next, select all, select
// none) work on the player's own lists; and a chord of Ctrl, alone or with Shift, on a
// letter is an editing or file key of nearly every program (Ctrl+A, Ctrl+F, Ctrl+O ...),
// whichever command it is stored for.
bool isWindowHotKey(int number, int code);

// The registration name of command n: its number in decimal ("1" .. "22").
QString hotKeyName(int number);

// A stored code as a number: the INI number of the text, 0 when it is outside 0..32767.
int hotKeyCodeOf(const QString& text);

// The text form of a code, as the options window shows it: "Alt+", "Ctrl+", "Shift+",
// "Win+" for the modifier bits in this order, then the key: below 100 the character of
// that code, from 100 on "F" and key - 111 (112 gives F1; 106, the keypad's multiply
// key, gives F-5). A code without a key (0) shows its modifiers only.
QString HotKeyText(int code);

// The key editor of the options window has modifier flags of its own (1 Shift, 2 Ctrl,
// 4 Alt). Stored modifiers 1..7 map to 4, 2, 6, 1, 5, 3, 7; any other (one with Win)
// gives 0, as the editor cannot show Win.
int editorFlagsFromModifiers(int modifiers);
// Back from the editor: 4 -> 1, 1 -> 4, 6 -> 3, 3 -> 6, the others as they are. The
// editor's extended-key flag (8, the separate cursor block) is no modifier and is dropped,
// so it can never turn into Win.
int modifiersFromEditorFlags(int editorFlags);

}  // namespace sonelle
