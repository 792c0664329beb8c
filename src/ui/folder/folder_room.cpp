/*
 * Turns the choice of a folder in the tree into a filled song list. A chosen path starts a job
 * that reads the folder, and its result returns through folderListed, which fills the model that
 * the player and the list view share. m_serial and the job's stop flag decide whether a result
 * still counts. m_restoreFolder and m_restoreRow carry the start-up row across that wait.
 */
#include "ui/folder/folder_room.h"

#include "core/path_ops.h"
#include "engine/player.h"
#include "folders/folder_listing.h"
#include "ui/folder/cls_tree_view.h"
#include "ui/folder/folder_list.h"

namespace sonelle {

FolderRoom::FolderRoom(QWidget* treeHost, QWidget* listHost, engine::Player& player, const QString& supportedPatterns,
                       QObject* parent)
    : QObject(parent),
      m_player(player),
      m_patterns(supportedPatterns),
      m_tree(std::make_unique<clsTreeView>()),
      m_list(std::make_unique<FolderList>(listHost, m_songs, player))
{
    m_songs.setTitle(QStringLiteral("目錄播放"));
    m_tree->setTargetPictureBox(treeHost);
    m_tree->Create();
    connect(m_tree.get(), &clsTreeView::ChangeAfter, this, &FolderRoom::TreeView_ChangeAfter);
    m_player.setFolderList(&m_songs);
}

FolderRoom::~FolderRoom()
{
    // m_songs is destroyed with the room while the player lives on, so the player has to drop its
    // pointer first.
    m_player.setFolderList(nullptr);
}

void FolderRoom::restore(const QString& pidl, int lastSong)
{
    m_tree->pvAddDrives();
    // Set before setPath, so a ChangeAfter that it raises already finds the folder to compare
    // with.
    m_restoreFolder = pidl.isEmpty() ? QString() : WithBackslash(pidl);
    m_restoreRow = lastSong;
    m_tree->setPath(pidl);
}

QString FolderRoom::pathToStore() const
{
    return m_tree->storablePath();
}

void FolderRoom::TreeView_ChangeAfter(const QString& path)
{
    // Another folder than the one restored: its row is not marked.
    if (path != m_restoreFolder)
        m_restoreFolder.clear();
    m_songs.ClearFile();
    // A result posted but not yet delivered has passed the stop flag; only its older serial lets
    // folderListed refuse it.
    const quint64 serial = ++m_serial;
    m_listing = true;
    // The older listing is dropped; one still reading the disk ends without a result.
    if (m_stopListing)
        *m_stopListing = true;
    // One flag per job: stopping the old listing cannot stop the new one.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    m_stopListing = stop;
    const QString patterns = m_patterns;
    m_jobs.start([this, serial, path, patterns, stop](const OffThread::Post& post) {
        std::vector<clsItem> songs = listFolderSongs(path, patterns);
        if (*stop)
            return;
        post([this, serial, path, songs = std::move(songs)]() mutable { folderListed(serial, path, std::move(songs)); });
    });
}

void FolderRoom::folderListed(quint64 serial, const QString& folder, std::vector<clsItem> songs)
{
    if (serial != m_serial)
        return;  // a newer choice is being listed
    m_listing = false;
    m_songs.reserve(int(songs.size()));
    m_songs.appendSongs(std::move(songs));
    const int rows = m_songs.ListCount();
    if (rows > 0) {
        m_songs.selectOnly(0);
        m_songs.setPlaying(0);
    }
    if (!m_restoreFolder.isEmpty() && folder == m_restoreFolder) {
        // Start-up marks the row that played last, when the folder still has it.
        if (m_restoreRow >= 0 && m_restoreRow < rows) {
            m_songs.selectOnly(m_restoreRow);
            m_songs.setPlaying(m_restoreRow);
        } else {
            // With 10 rows and a stored row 12, row 0 stays selected but loses the playing mark.
            m_songs.setPlaying(-1);
        }
        m_restoreFolder.clear();
    }
    emit listed(folder, rows);
}

}  // namespace sonelle
