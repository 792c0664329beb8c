#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace sonelle {

class PlaylistModel;

// What the song menu's items do; an unset one does nothing.
struct SongMenuActions {
    // 1 "多媒體資訊": the tag editor for these files (existing files, no CUE segments).
    std::function<void(const QStringList& files)> showTagInfo;
    // 2 "開啟音樂檔目錄": the system file browser showing this file in its folder.
    std::function<void(const QString& file)> showInFolder;
};

// ShowSongMenu: the context menu of the songs selected in a list (a playlist or the
// folder-mode list), at the pointer; nothing when the list is empty or nothing is
// selected. UI thread only; waits in the menu's own loop.
void ShowSongMenu(QWidget* owner, const PlaylistModel& songs, const SongMenuActions& actions);

// Shows a file selected in its folder through the desktop's file manager
// (org.freedesktop.FileManager1.ShowItems on the session bus), else opens the folder.
// Never through a shell; the bus call is not waited for.
void showFileInFolder(const QString& file);

}  // namespace sonelle
