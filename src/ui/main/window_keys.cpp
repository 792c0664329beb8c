#include "ui/main/window_keys.h"

#include "engine/player.h"
#include "playlist/playlist_collection.h"

#include <QShortcut>
#include <QWidget>

namespace sonelle {

WindowKeys::WindowKeys(QWidget* window, engine::Player& player, PlaylistCollection& playlists, QObject* parent)
    : QObject(parent), m_player(player), m_playlists(playlists)
{
    // Auto-repeat off: a held chord acts once.
    const auto bind = [this, window](QKeySequence keys, std::function<void()> action) {
        auto* shortcut = new QShortcut(keys, window);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, [this, action = std::move(action)] {
            if (applies())
                action();
        });
    };
    bind(QKeySequence(Qt::CTRL | Qt::Key_N), [this] { m_playlists.Active()->SetSelectList(false); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_A), [this] { m_playlists.Active()->SetSelectList(true); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
        if (openSearch)
            openSearch();
    });
    bind(QKeySequence(Qt::Key_F3), [this] {
        if (findNext)
            findNext();
    });
}

bool WindowKeys::applies() const
{
    const PlaylistModel* list = m_playlists.Active();
    return m_player.modeTab() == engine::ModeTab::Playlist && list && list->ListCount() > 0;
}

}  // namespace sonelle
