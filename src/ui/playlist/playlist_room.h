#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace sonelle {

class FrmAddLocation;
class PlaylistCollection;
class PlaylistNames;
class SettingsStore;
class PlaylistView;

namespace engine {
class Player;
}

// The playlist mode of the main window: the names of the playlists in one pane and the
// active playlist's view in the other. The view always shows the collection's active
// playlist; rows dragged onto a name are copied to that playlist. UI thread only.
class PlaylistRoom : public QObject {
    Q_OBJECT
public:
    // The hosts, the collection and the player outlive the room.
    PlaylistRoom(QWidget* namesHost, QWidget* viewHost, PlaylistCollection& playlists, engine::Player& player,
                 QObject* parent = nullptr);
    ~PlaylistRoom() override;

    PlaylistNames& names() { return *m_names; }
    PlaylistView& view() { return *m_view; }

    // The store that keeps FolderPath, the folder the file dialogs start in, and the
    // location dialog's address history; may stay unset (the dialogs then start in the
    // working folder and no address is remembered).
    void setSettings(SettingsStore* settings) { m_settings = settings; }

    // The open menu's items on the active playlist that the room does: 3 asks for a stream
    // address, 5 saves it as M3U8 (when it has rows), 6 removes all its rows. Other items
    // do nothing here.
    void openMenuChoice(int item);
    // ExportPlaylistDialog: asks for a file name (and before overwriting a file), then
    // writes the active playlist there as M3U8 and keeps the file's folder as FolderPath.
    void ExportPlaylistDialog();
    // The text last searched for (the search dialog sets it); findNext looks for it
    // again from the row after the focused one, wrapping to the top.
    QString LastSearchText;
    void findNext();

    // The location dialog in a mode of FrmAddLocation (1 address, 2 search, 3 rename the
    // active playlist), owned by the main window. While one is open, asking again brings
    // that one forward instead of opening a second.
    void openLocation(int mode);
    void openSearch() { openLocation(2); }
    // The open one; null when none is.
    FrmAddLocation* locationDialog() const;

    // The save dialog: a path, empty when cancelled, for a dialog starting in `folder`.
    // Set by tests; unset, a file dialog owned by the main window asks.
    std::function<QString(QWidget* owner, const QString& folder)> askSavePath;

private:
    void showActive();
    void copyToName(int namesRow);

    PlaylistCollection& m_playlists;
    SettingsStore* m_settings = nullptr;
    std::unique_ptr<PlaylistNames> m_names;
    std::unique_ptr<PlaylistView> m_view;
    QPointer<FrmAddLocation> m_location;
};

}  // namespace sonelle
