#include "ui/options/hot_key_edit.h"

#include "hotkeys/hot_key_table.h"
#include "hotkeys/virtual_keys.h"

#include <QKeyEvent>

namespace sonelle {
namespace {

int flagsOf(Qt::KeyboardModifiers modifiers)
{
    int flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= HotKeyEdit::kShift;
    if (modifiers & Qt::ControlModifier)
        flags |= HotKeyEdit::kCtrl;
    if (modifiers & Qt::AltModifier)
        flags |= HotKeyEdit::kAlt;
    return flags;
}

}  // namespace

HotKeyEdit::HotKeyEdit(QWidget* parent) : QLineEdit(parent)
{
    setReadOnly(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    showChord(0, 0);
}

void HotKeyEdit::setHotKey(int virtualKey, int editorFlags)
{
    m_virtualKey = virtualKey > 0 ? virtualKey : 0;
    m_flags = m_virtualKey ? editorFlags & (kShift | kCtrl | kAlt | kExtended) : 0;
    showChord(m_virtualKey, m_flags);
}

void HotKeyEdit::showChord(int virtualKey, int editorFlags)
{
    // The text of the code the chord would be stored as.
    const QString text = HotKeyText(modifiersFromEditorFlags(editorFlags) * 1000 + virtualKey);
    setText(text.isEmpty() ? QStringLiteral("無") : text);
}

bool HotKeyEdit::event(QEvent* event)
{
    // Every chord is the editor's, before any shortcut of the window sees it; Tab alone
    // still moves on.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && flagsOf(key->modifiers()) == 0)
            return QLineEdit::event(event);
        keyPressEvent(key);
        return true;
    }
    return QLineEdit::event(event);
}

void HotKeyEdit::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    const int flags = flagsOf(event->modifiers());
    const int key = event->key();
    if (key == Qt::Key_Backspace && flags == 0) {
        clearHotKey();
        return;
    }
    const int virtualKey = virtualKeyOfQtKey(key, event->modifiers() & Qt::KeypadModifier);
    if (virtualKey == 0) {
        // A modifier held alone: shown until the key comes, or released.
        if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt)
            showChord(0, flags);
        return;
    }
    setHotKey(virtualKey, flags | (isExtendedVirtualKey(virtualKey) ? kExtended : 0));
}

void HotKeyEdit::keyReleaseEvent(QKeyEvent* event)
{
    event->accept();
    showChord(m_virtualKey, m_flags);
}

}  // namespace sonelle
