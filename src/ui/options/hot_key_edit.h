#pragma once

#include <QLineEdit>

namespace sonelle {

// The key editor of the options window: holds one key chord, set by pressing it. Its
// modifier flags are its own (1 Shift, 2 Ctrl, 4 Alt, and 8 for a key of the separate
// cursor block); the key is a Windows virtual-key number (virtual_keys.h), 0 for none.
// Pressing modifiers alone shows them and keeps the chord held so far; Backspace alone
// empties the editor; a key without a virtual-key number is ignored. The Win key is not
// a modifier here. Setting a chord from code raises nothing. UI thread only.
class HotKeyEdit : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int kShift = 1;
    static constexpr int kCtrl = 2;
    static constexpr int kAlt = 4;
    static constexpr int kExtended = 8;

    explicit HotKeyEdit(QWidget* parent = nullptr);

    void setHotKey(int virtualKey, int editorFlags);
    void clearHotKey() { setHotKey(0, 0); }
    int virtualKey() const { return m_virtualKey; }
    int editorFlags() const { return m_flags; }
    bool hasKey() const { return m_virtualKey != 0; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void showChord(int virtualKey, int editorFlags);

    int m_virtualKey = 0;
    int m_flags = 0;
};

}  // namespace sonelle
