#pragma once

#include <cstdint>

namespace sonelle {

// The Windows virtual-key numbers that hotkey codes store, against the keys of this
// platform: X keysyms (for the grabs) and Qt key codes (for the key editor). Both
// directions go through one table, so a key the editor accepts can always be grabbed.
// Pure functions; any thread.

// The X keysym of a virtual key (65-90 the letters as their lower-case keysyms, 48-57
// the digits, 112-135 F1-F24, the keypad, cursor block, punctuation and media keys);
// 0 for a number without a key here.
uint32_t keysymOfVirtualKey(int virtualKey);

// The virtual key of a Qt key code (Qt::Key), with `keypad` set when the key came from
// the numeric keypad (Qt::KeypadModifier); 0 for a key without a virtual-key number and
// for the modifier keys themselves.
int virtualKeyOfQtKey(int qtKey, bool keypad);

// The Qt key code of a virtual key, the reverse of virtualKeyOfQtKey: `keypad` is set
// when the key is one of the numeric keypad's. 0 for a number without a key here.
int qtKeyOfVirtualKey(int virtualKey, bool& keypad);

// Whether a virtual key lies in the separate cursor block (the keys Windows marks as
// extended: arrows, Insert, Delete, Home, End, Page Up, Page Down).
bool isExtendedVirtualKey(int virtualKey);

}  // namespace sonelle
