#pragma once

#include "playlist/added_songs.h"
#include "ui/playlist/worker_thread.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QFileDialog;
class QWidget;

namespace sonelle {

class LazyTagReader;
class FrmAddLocation;
class PlaylistCollection;
class PlaylistModel;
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
    LazyTagReader& tagReader() { return *m_tags; }

    // The store that keeps FolderPath, the folder the file dialogs start in, and the
    // location dialog's address history; may stay unset (the dialogs then start in the
    // working folder and no address is remembered).
    void setSettings(SettingsStore* settings) { m_settings = settings; }

    // What adding needs from the engine: the open-file filter (OpenFileFilter: pairs of
    // display text and patterns, each item followed by NUL), the supported patterns and
    // extensions, the code page, and the audio library's length measure for CUE sheets.
    void setAddOptions(const AddOptions& options, const QString& openFileFilter);

    // The open menu's items on the active playlist that the room does: 1 adds files, 2 a
    // folder, 3 asks for a stream address, 4 adds playlist files; 5 saves it as M3U8 (when
    // it has rows), 6 removes all its rows. Other items do nothing here.
    void openMenuChoice(int item);

    // The add dialogs; one at a time (another add command meanwhile does nothing). Each
    // starts in FolderPath and keeps the folder of the choice there. They open and
    // return at once; the choice is added when the user makes it.
    // AddFilesDialog: audio files, appended as chosen.
    void AddFilesDialog();
    // AddFolderDialog: a folder ("請選擇資料夾："), added through AddPaths.
    void AddFolderDialog();
    // OpenPlaylistDialog: M3U/M3U8, PLS and CUE files, each imported by its extension.
    void OpenPlaylistDialog();
    // True while one of the add dialogs is open.
    bool addDialogOpen() const { return m_addDialogOpen; }
    // Appends the songs of dropped or chosen paths (see songsOfPaths) to the active
    // playlist. Folders and lists are read on a worker; the songs arrive later, in the
    // order the calls were made, with the view's drawing off while they are appended and
    // row 0 marked when no row is.
    void AddPaths(const QStringList& paths);
    // Adds in progress: asked for, not yet appended.
    int addsPending() const { return m_addsPending; }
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

signals:
    // Songs of an add arrived and were appended (`count` of them, perhaps none).
    void added(int count);

private:
    void showActive();
    void copyToName(int namesRow);
    // Reads the songs on the worker with `songsOf` (given the add options with the
    // worker's cancel token), then appends them to the playlist that was active when asked.
    void addInBackground(std::function<std::vector<clsItem>(const AddOptions&)> songsOf);
    void appendAdded(const QPointer<PlaylistModel>& target, std::vector<clsItem> songs);
    QString folderPath() const;
    void keepFolderPath(const QString& folder);
    // An add dialog of the main window, or nothing when one is open already.
    QFileDialog* openAddDialog(const QString& nameFilter);
    // Opens an add dialog for existing files; a choice keeps its folder as FolderPath
    // and goes to `add`.
    void chooseFiles(const QString& nameFilter, std::function<void(const QStringList&)> add);

    PlaylistCollection& m_playlists;
    SettingsStore* m_settings = nullptr;
    std::unique_ptr<PlaylistNames> m_names;
    std::unique_ptr<PlaylistView> m_view;
    std::unique_ptr<LazyTagReader> m_tags;
    AddOptions m_addOptions;
    QString m_audioFilter;  // the open-file filter as the dialog's name filters, one a line
    bool m_addDialogOpen = false;
    int m_addsPending = 0;
    WorkerThread m_adder{"sonelle-add"};  // last: its jobs finish before the rest goes
    QPointer<FrmAddLocation> m_location;
};

}  // namespace sonelle
