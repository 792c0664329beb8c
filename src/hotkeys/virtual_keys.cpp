/*
 * Translates virtual-key numbers to X keysyms and to and from Qt key codes. Letters, digits,
 * function keys and keypad digits form unbroken runs on each side and are converted by their
 * offset from the first key; the remaining keys are looked up in one shared table. Qt codes first
 * pass through a second table that undoes Shift. The tables are constant and the functions keep no
 * state, so calls may come in any order; 0 means that no key matched.
 */
#include "hotkeys/virtual_keys.h"

#include <Qt>

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <array>

namespace sonelle {
namespace {

constexpr int kVkA = 65, kVkZ = 90, kVk0 = 48, kVk9 = 57;
constexpr int kVkF1 = 112, kVkF24 = 135;
constexpr int kVkNumpad0 = 96, kVkNumpad9 = 105;

// Keys outside the letter, digit, function-key and keypad-digit runs.
struct NamedKey {
    int virtualKey;
    uint32_t keysym;
    int qtKey;
    // Tells apart keys that share a Qt code; the keysym lookup does not read it.
    bool keypad;
};

// Row order matters where a number occurs twice (13 and 179): a lookup by number takes the first
// row, while a lookup by Qt code can reach both. So Key_MediaTogglePlayPause gives 179, but 179
// gives back Key_MediaPlay. A new alias belongs below the main row of its number.
constexpr auto kNamedKeys = std::to_array<NamedKey>({
    {8, XK_BackSpace, Qt::Key_Backspace, false},
    {9, XK_Tab, Qt::Key_Tab, false},
    {13, XK_Return, Qt::Key_Return, false},
    {13, XK_Return, Qt::Key_Enter, true},
    {19, XK_Pause, Qt::Key_Pause, false},
    {27, XK_Escape, Qt::Key_Escape, false},
    {32, XK_space, Qt::Key_Space, false},
    {33, XK_Prior, Qt::Key_PageUp, false},
    {34, XK_Next, Qt::Key_PageDown, false},
    {35, XK_End, Qt::Key_End, false},
    {36, XK_Home, Qt::Key_Home, false},
    {37, XK_Left, Qt::Key_Left, false},
    {38, XK_Up, Qt::Key_Up, false},
    {39, XK_Right, Qt::Key_Right, false},
    {40, XK_Down, Qt::Key_Down, false},
    {44, XK_Print, Qt::Key_Print, false},
    {45, XK_Insert, Qt::Key_Insert, false},
    {46, XK_Delete, Qt::Key_Delete, false},
    {106, XK_KP_Multiply, Qt::Key_Asterisk, true},
    {107, XK_KP_Add, Qt::Key_Plus, true},
    {109, XK_KP_Subtract, Qt::Key_Minus, true},
    {110, XK_KP_Decimal, Qt::Key_Period, true},
    {111, XK_KP_Divide, Qt::Key_Slash, true},
    {173, XF86XK_AudioMute, Qt::Key_VolumeMute, false},
    {174, XF86XK_AudioLowerVolume, Qt::Key_VolumeDown, false},
    {175, XF86XK_AudioRaiseVolume, Qt::Key_VolumeUp, false},
    {176, XF86XK_AudioNext, Qt::Key_MediaNext, false},
    {177, XF86XK_AudioPrev, Qt::Key_MediaPrevious, false},
    {178, XF86XK_AudioStop, Qt::Key_MediaStop, false},
    {179, XF86XK_AudioPlay, Qt::Key_MediaPlay, false},
    {179, XF86XK_AudioPlay, Qt::Key_MediaTogglePlayPause, false},
    {186, XK_semicolon, Qt::Key_Semicolon, false},
    {187, XK_equal, Qt::Key_Equal, false},
    {188, XK_comma, Qt::Key_Comma, false},
    {189, XK_minus, Qt::Key_Minus, false},
    {190, XK_period, Qt::Key_Period, false},
    {191, XK_slash, Qt::Key_Slash, false},
    {192, XK_grave, Qt::Key_QuoteLeft, false},
    {219, XK_bracketleft, Qt::Key_BracketLeft, false},
    {220, XK_backslash, Qt::Key_Backslash, false},
    {221, XK_bracketright, Qt::Key_BracketRight, false},
    {222, XK_apostrophe, Qt::Key_Apostrophe, false},
});

// Qt names the shifted symbol of a key pressed with Shift; the key itself is what a
// hotkey stores (the US layout's pairs).
struct ShiftedKey {
    int qtKey;
    int baseQtKey;
};
// No base key appears as a shifted key, so a code is replaced at most once however the rows are
// ordered.
constexpr std::array<ShiftedKey, 21> kShiftedKeys{{
    {Qt::Key_Exclam, Qt::Key_1},       {Qt::Key_At, Qt::Key_2},
    {Qt::Key_NumberSign, Qt::Key_3},   {Qt::Key_Dollar, Qt::Key_4},
    {Qt::Key_Percent, Qt::Key_5},      {Qt::Key_AsciiCircum, Qt::Key_6},
    {Qt::Key_Ampersand, Qt::Key_7},    {Qt::Key_Asterisk, Qt::Key_8},
    {Qt::Key_ParenLeft, Qt::Key_9},    {Qt::Key_ParenRight, Qt::Key_0},
    {Qt::Key_Underscore, Qt::Key_Minus}, {Qt::Key_Plus, Qt::Key_Equal},
    {Qt::Key_BraceLeft, Qt::Key_BracketLeft}, {Qt::Key_BraceRight, Qt::Key_BracketRight},
    {Qt::Key_Bar, Qt::Key_Backslash},  {Qt::Key_Colon, Qt::Key_Semicolon},
    {Qt::Key_QuoteDbl, Qt::Key_Apostrophe}, {Qt::Key_Less, Qt::Key_Comma},
    {Qt::Key_Greater, Qt::Key_Period}, {Qt::Key_Question, Qt::Key_Slash},
    {Qt::Key_AsciiTilde, Qt::Key_QuoteLeft},
}};

// Walks the table from the top and returns the first row the predicate accepts, or null when there
// is none. The pointer refers to the constant table, so it stays valid and is not to be freed.
template <class Match>
const NamedKey* findNamed(Match matches)
{
    for (const NamedKey& key : kNamedKeys)
        if (matches(key))
            return &key;
    return nullptr;
}

}  // namespace

uint32_t keysymOfVirtualKey(int virtualKey)
{
    // Each run is converted by its distance from the first key: 70 is 5 past 65 and gives XK_f,
    // 117 is 5 past 112 and gives XK_F6.
    if (virtualKey >= kVkA && virtualKey <= kVkZ)
        return XK_a + uint32_t(virtualKey - kVkA);
    if (virtualKey >= kVk0 && virtualKey <= kVk9)
        return XK_0 + uint32_t(virtualKey - kVk0);
    if (virtualKey >= kVkF1 && virtualKey <= kVkF24)
        return XK_F1 + uint32_t(virtualKey - kVkF1);
    if (virtualKey >= kVkNumpad0 && virtualKey <= kVkNumpad9)
        return XK_KP_0 + uint32_t(virtualKey - kVkNumpad0);
    const NamedKey* named = findNamed([virtualKey](const NamedKey& key) { return key.virtualKey == virtualKey; });
    return named ? named->keysym : 0;
}

int virtualKeyOfQtKey(int qtKey, bool keypad)
{
    // Undone before any lookup, so Shift+8, which arrives as Key_Asterisk, becomes Key_8 and gives
    // 56. Keypad keys are left alone because their symbols are keys of their own: the keypad's
    // Key_Asterisk must reach its table row and give 106.
    for (const ShiftedKey& shifted : kShiftedKeys)
        if (!keypad && shifted.qtKey == qtKey)
            qtKey = shifted.baseQtKey;
    // Must come before the plain digit run below, which ignores the keypad flag: keypad 5 gives
    // 101, the 5 of the main block 53.
    if (keypad && qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return kVkNumpad0 + (qtKey - Qt::Key_0);
    // A keypad key Qt has no keypad meaning for (Home, arrows with Num Lock off) is the
    // same virtual key as its cursor-block twin.
    const NamedKey* named = findNamed([qtKey, keypad](const NamedKey& key) {
        // Both parts have to match, because Minus, Period and Slash each have two rows: Key_Minus
        // is 109 on the keypad and 189 in the main block.
        return key.qtKey == qtKey && key.keypad == keypad;
    });
    // Tried second so that an exact keypad row wins; Home with the keypad flag has none and ends
    // up as 36.
    if (!named && keypad)
        named = findNamed([qtKey](const NamedKey& key) { return key.qtKey == qtKey; });
    if (named)
        return named->virtualKey;
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return kVkA + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return kVk0 + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return kVkF1 + (qtKey - Qt::Key_F1);
    return 0;
}

int qtKeyOfVirtualKey(int virtualKey, bool& keypad)
{
    // Cleared first, so the caller's old value cannot survive the returns for letters, digits,
    // function keys and unknown numbers.
    keypad = false;
    if (virtualKey >= kVkA && virtualKey <= kVkZ)
        return Qt::Key_A + (virtualKey - kVkA);
    if (virtualKey >= kVk0 && virtualKey <= kVk9)
        return Qt::Key_0 + (virtualKey - kVk0);
    if (virtualKey >= kVkF1 && virtualKey <= kVkF24)
        return Qt::Key_F1 + (virtualKey - kVkF1);
    if (virtualKey >= kVkNumpad0 && virtualKey <= kVkNumpad9) {
        keypad = true;
        return Qt::Key_0 + (virtualKey - kVkNumpad0);
    }
    // The first entry of a number is its main key (Return before the keypad's Enter).
    const NamedKey* named = findNamed([virtualKey](const NamedKey& key) { return key.virtualKey == virtualKey; });
    if (!named)
        return 0;
    keypad = named->keypad;
    return named->qtKey;
}

bool isExtendedVirtualKey(int virtualKey)
{
    // Only the number is tested: 33 to 40 run from Page Up to the Down arrow, 45 is Insert and 46
    // Delete.
    return (virtualKey >= 33 && virtualKey <= 40) || virtualKey == 45 || virtualKey == 46;
}

}  // namespace sonelle
