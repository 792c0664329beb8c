#pragma once

#include "hotkeys/hot_key_registrar.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>

class QShortcut;
class QWidget;

namespace sonelle {

class PlaylistCollection;

namespace engine {
class Player;
}

// The main window's own keys. Fixed ones on the active playlist: Ctrl+N clears the
// selection, Ctrl+A selects every row, Ctrl+F opens the search, F3 finds the next match;
// they act in playlist mode on a playlist with rows. And, as a hotkey registrar, the
// hotkeys that belong to the window rather than to the desktop (HotKeyRouter): each is a
// shortcut raising hotKey with its name. A chord that is both runs the fixed key where it
// applies, the hotkey's command otherwise. Everything acts only while the window is
// active; keys typed into other programs are never seen, and a text box with the focus
// keeps its editing keys. UI thread only.
class WindowKeys : public QObject, public HotKeyRegistrar {
    Q_OBJECT
public:
    WindowKeys(QWidget* window, engine::Player& player, PlaylistCollection& playlists, QObject* parent = nullptr);

    // Set by the playlist room: the search dialog, and find-next with the last search.
    std::function<void()> openSearch;
    std::function<void()> findNext;

    // False for a key without a Qt key, a name held already, or a chord another hotkey
    // holds.
    bool mAddHotKey(const QString& name, int virtualKey, int modifiers) override;
    bool mDeleteHotKey(const QString& name) override;

signals:
    // The chord of a hotkey registered here was pressed in the window.
    void hotKey(const QString& name);

private:
    struct Chord {
        QShortcut* shortcut = nullptr;
        std::function<void()> fixed;  // empty: a hotkey only
        QString hotKey;               // empty: a fixed key only
    };

    Chord& chord(int keys);
    void pressed(int keys);
    bool applies() const;

    QWidget* m_window;
    engine::Player& m_player;
    PlaylistCollection& m_playlists;
    std::map<int, Chord> m_chords;  // by QKeyCombination::toCombined()
};

}  // namespace sonelle
