#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

class QPushButton;

namespace sonelle {

// The font of the text-carrying controls: Tahoma 9 points, with the Traditional-Chinese
// Noto face as the fallback so that Han characters get their Chinese shapes.
QFont controlFont(qreal pointSize = 9);

// Colours as the player writes them: 0xBBGGRR, red in the low byte.
QColor colorFromBgr(quint32 bgr);
quint32 bgrFromColor(const QColor& color);

// Mouse button codes of the control events: 1 left, 2 right, 4 middle, 0 other.
int mouseButtonCode(Qt::MouseButton button);
// ShiftState bits of the control events: 1 Shift, 2 Ctrl, 4 Alt.
int shiftStateBits(Qt::KeyboardModifiers modifiers);
// The virtual-key code (the numbers the player's key handlers and stored hotkeys use:
// 'A'..'Z', '0'..'9', 38 Up, 40 Down, 46 Delete, 112 F1 …) of a Qt key; 0 for a key
// that has none.
int virtualKeyFromQt(int qtKey);

// A push button that Enter never presses unless the window makes it its default on
// purpose: inside a dialog Qt would otherwise make the first button the default, so that
// Enter in any field presses it.
QPushButton* plainPushButton(const QString& text, QWidget* parent);

// Places `child` at 0, 0 over the whole inner size of its host.
void fitToHost(QWidget* child, QWidget* host);

}  // namespace sonelle
