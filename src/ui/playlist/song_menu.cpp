/*
 * Shows the popup menu for the selected songs and passes the chosen item to callbacks, so the menu
 * depends on neither the tag editor nor the file manager. ShowSongMenu checks the list, waits for
 * the choice and reads the selection only after that. showFileInFolder works apart from the menu:
 * it asks the desktop's file manager over D-Bus, with openFolderOf as the fallback both when there
 * is no session bus and when the call fails.
 */
#include "ui/playlist/song_menu.h"

#include "playlist/playlist_model.h"
#include "ui/controls/cls_popup_menu.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace sonelle {
namespace {

enum SongMenuItem { kTagInfo = 1, kOpenFolder = 2 };

bool isFile(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

void openFolderOf(const QString& file)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
}

}  // namespace

void ShowSongMenu(QWidget* owner, const PlaylistModel& songs, const SongMenuActions& actions)
{
    // Without a selection neither item has a file to act on, so no menu opens.
    if (songs.ListCount() == 0 || songs.SelCount() == 0)
        return;
    clsPopupMenu menu;
    menu.AddMenuItem(QStringLiteral("多媒體資訊"), clsPopupMenu::kString, kTagInfo);
    menu.AddMenuItem(QStringLiteral("開啟音樂檔目錄"), clsPopupMenu::kString, kOpenFolder);
    menu.SetMenuDefItem(kTagInfo, false);
    const int item = menu.TrackMenu(owner);
    // The menu's loop may have changed the list meanwhile.
    const std::vector<int> selected = songs.selectedRows();
    if (item == kTagInfo) {
        QStringList files;
        for (const int row : selected) {
            // Rows with a positive Length are left out, as are paths that are not an existing
            // file; if none remains, the callback is not called.
            const clsItem& song = songs.Songs().Item(row);
            if (song.Length <= 0 && isFile(song.File))
                files << song.File;
        }
        if (!files.isEmpty() && actions.showTagInfo)
            actions.showTagInfo(files);
    } else if (item == kOpenFolder && !selected.empty()) {
        // With several songs selected, only the first of the selected rows is shown.
        const QString file = songs.Songs().File(selected.front());
        if (isFile(file) && actions.showInFolder)
            actions.showInFolder(file);
    }
}

void showFileInFolder(const QString& file)
{
    // The URL goes to another process, which does not share this one's working directory, so the
    // path has to be absolute.
    const QString absolute = QFileInfo(file).absoluteFilePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolderOf(absolute);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(absolute).toString()} << QString();
    // The watcher has no parent; it deletes itself once the reply or the error has arrived.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [absolute](QDBusPendingCallWatcher* done) {
        // No file manager on the bus: the folder opens in whatever handles folders.
        if (done->isError())
            openFolderOf(absolute);
        done->deleteLater();
    });
}

}  // namespace sonelle
