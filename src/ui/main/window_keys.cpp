#include "ui/main/window_keys.h"

#include "engine/player.h"
#include "hotkeys/hot_key_table.h"
#include "hotkeys/virtual_keys.h"
#include "playlist/playlist_collection.h"

#include <QShortcut>
#include <QWidget>

namespace sonelle {
namespace {

// Qt's modifier bits for the hotkey bits (1 Alt, 2 Ctrl, 4 Shift, 8 Win).
int qtModifiersOf(int modifiers)
{
    int qt = 0;
    if (modifiers & kHotKeyAlt)
        qt |= Qt::ALT;
    if (modifiers & kHotKeyCtrl)
        qt |= Qt::CTRL;
    if (modifiers & kHotKeyShift)
        qt |= Qt::SHIFT;
    if (modifiers & kHotKeyWin)
        qt |= Qt::META;
    return qt;
}

}  // namespace

WindowKeys::WindowKeys(QWidget* window, engine::Player& player, PlaylistCollection& playlists, QObject* parent)
    : QObject(parent), m_window(window), m_player(player), m_playlists(playlists)
{
    chord((Qt::CTRL | Qt::Key_N).toCombined()).fixed = [this] { m_playlists.Active()->SetSelectList(false); };
    chord((Qt::CTRL | Qt::Key_A).toCombined()).fixed = [this] { m_playlists.Active()->SetSelectList(true); };
    chord((Qt::CTRL | Qt::Key_F).toCombined()).fixed = [this] {
        if (openSearch)
            openSearch();
    };
    chord(Qt::Key_F3).fixed = [this] {
        if (findNext)
            findNext();
    };
}

WindowKeys::Chord& WindowKeys::chord(int keys)
{
    Chord& entry = m_chords[keys];
    if (!entry.shortcut) {
        entry.shortcut = new QShortcut(QKeySequence(keys), m_window);
        entry.shortcut->setContext(Qt::WindowShortcut);
        // Auto-repeat off: a held chord acts once.
        entry.shortcut->setAutoRepeat(false);
        connect(entry.shortcut, &QShortcut::activated, this, [this, keys] { pressed(keys); });
    }
    return entry;
}

void WindowKeys::pressed(int keys)
{
    const auto it = m_chords.find(keys);
    if (it == m_chords.end())
        return;
    // Copies: the command may change the bindings.
    const std::function<void()> fixed = it->second.fixed;
    const QString name = it->second.hotKey;
    if (fixed && applies())
        fixed();
    else if (!name.isEmpty())
        emit hotKey(name);
}

bool WindowKeys::applies() const
{
    const PlaylistModel* list = m_playlists.Active();
    return m_player.modeTab() == engine::ModeTab::Playlist && list && list->ListCount() > 0;
}

bool WindowKeys::mAddHotKey(const QString& name, int virtualKey, int modifiers)
{
    if (name.isEmpty() || modifiers < 0 || modifiers > 15)
        return false;
    for (const auto& [keys, entry] : m_chords)
        if (entry.hotKey == name)
            return false;
    bool keypad = false;
    const int qtKey = qtKeyOfVirtualKey(virtualKey, keypad);
    if (qtKey == 0)
        return false;
    const int keys = qtKey | qtModifiersOf(modifiers) | (keypad ? int(Qt::KeypadModifier) : 0);
    const auto held = m_chords.find(keys);
    if (held != m_chords.end() && !held->second.hotKey.isEmpty())
        return false;
    chord(keys).hotKey = name;
    return true;
}

bool WindowKeys::mDeleteHotKey(const QString& name)
{
    for (auto it = m_chords.begin(); it != m_chords.end(); ++it) {
        if (it->second.hotKey != name)
            continue;
        if (it->second.fixed) {
            it->second.hotKey.clear();
        } else {
            it->second.shortcut->deleteLater();
            m_chords.erase(it);
        }
        return true;
    }
    return false;
}

}  // namespace sonelle
