/*
 * Takes hotkey codes apart and converts them: stored text becomes a bounded code, a code becomes
 * display text or a window-or-desktop decision, and modifier bits are exchanged with the key
 * editor's flags. The functions keep no state. Both readers of a code split it by 1000, so 2117 is
 * modifiers 2 and key 117.
 */
#include "hotkeys/hot_key_table.h"

#include "core/ini_file.h"

namespace sonelle {
namespace {

constexpr int kMaxCode = 32767;
constexpr int kFirstFunctionKey = 112;  // F1
constexpr int kEditorExtendedFlag = 8;

}  // namespace

QString hotKeyName(int number)
{
    return QString::number(number);
}

bool isWindowHotKey(int number, int code)
{
    constexpr int kFirstWindowCommand = 18;
    constexpr int kVkA = 65, kVkZ = 90;
    if (number >= kFirstWindowCommand && number <= kHotKeyCount)
        return true;
    const int modifiers = code / 1000;
    const int key = code % 1000;
    // Compared for equality, not tested by bit, so a further modifier keeps the chord global: 2070
    // (Ctrl+F) belongs to the window, 3070 (Alt+Ctrl+F) does not.
    const bool ctrlOrCtrlShift = modifiers == kHotKeyCtrl || modifiers == (kHotKeyCtrl | kHotKeyShift);
    return ctrlOrCtrlShift && key >= kVkA && key <= kVkZ;
}

int hotKeyCodeOf(const QString& text)
{
    const int code = IniNumber(text);
    return code >= 0 && code <= kMaxCode ? code : 0;
}

QString HotKeyText(int code)
{
    const int modifiers = code / 1000;
    const int key = code % 1000;
    QString text;
    if (modifiers & kHotKeyAlt)
        text += QStringLiteral("Alt+");
    if (modifiers & kHotKeyCtrl)
        text += QStringLiteral("Ctrl+");
    if (modifiers & kHotKeyShift)
        text += QStringLiteral("Shift+");
    if (modifiers & kHotKeyWin)
        text += QStringLiteral("Win+");
    if (key >= 100)
        text += u'F' + QString::number(key - (kFirstFunctionKey - 1));
    else if (key > 0)
        text += QChar(char16_t(key));
    return text;
}

int editorFlagsFromModifiers(int modifiers)
{
    switch (modifiers) {
    case 1: return 4;
    case 2: return 2;
    case 3: return 6;
    case 4: return 1;
    case 5: return 5;
    case 6: return 3;
    case 7: return 7;
    default: return 0;
    }
}

int modifiersFromEditorFlags(int editorFlags)
{
    const int flags = editorFlags & ~kEditorExtendedFlag;
    switch (flags) {
    case 4: return 1;
    case 1: return 4;
    case 6: return 3;
    case 3: return 6;
    // Swapping the Alt and Shift bits leaves 0, 2, 5 and 7 unchanged, so they need no case.
    default: return flags;
    }
}

}  // namespace sonelle
