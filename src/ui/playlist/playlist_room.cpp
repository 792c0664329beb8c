/*
 * Runs playlist mode by joining a pane of names, a list view and a worker to the playlist
 * collection. When the collection reports a change, the room hands the active playlist to the
 * view. Drops and menu choices in the other direction end as calls on the playlist model. Songs
 * chosen as files are appended at once, while folders, dropped paths and playlist files are read
 * on a worker, and both routes meet in appendAdded on the UI thread. The add dialogs share one
 * open flag, and they share the remembered folder with the save dialog.
 */
#include "ui/playlist/playlist_room.h"

#include "core/settings_store.h"
#include "engine/engine_start.h"
#include "playlist/m3u8_export.h"
#include "playlist/playlist_import.h"
#include "playlist/playlist_collection.h"
#include "ui/playlist/lazy_tag_reader.h"
#include "ui/playlist/frm_add_location.h"
#include "ui/playlist/message_boxes.h"
#include "ui/playlist/playlist_names.h"
#include "ui/playlist/playlist_view.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTableView>

namespace sonelle {
namespace {

enum OpenMenuItem { kAddFiles = 1, kAddFolder = 2, kAddLocation = 3, kAddPlaylist = 4, kSavePlaylist = 5, kClearAll = 6 };

const QString kPlaylistFilter = QStringLiteral("播放清單 (*.m3u8 *.m3u *.pls *.cue)");

// OpenFileFilter (display text NUL patterns NUL ...) as the dialog's name filters: the
// display text with its patterns separated by blanks, which is how the dialog reads them.
QString nameFilters(const QString& openFileFilter)
{
    // For example, the text "Audio (*.mp3;*.ogg)" becomes "Audio (*.mp3 *.ogg)". The blanks go in
    // before the join, so the ";;" that separates filters is not touched.
    QStringList filters;
    for (const auto& [text, patterns] : engine::filterEntries(openFileFilter)) {
        QString filter = text;
        filters << filter.replace(u';', u' ');
    }
    return filters.join(QStringLiteral(";;"));
}

// "/music" becomes "/music/", while the root "/" is returned unchanged and not doubled.
QString withSeparator(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

const QString kSettingSection = QStringLiteral("Setting");
const QString kFolderPathKey = QStringLiteral("FolderPath");

}  // namespace

PlaylistRoom::PlaylistRoom(QWidget* namesHost, QWidget* viewHost, PlaylistCollection& playlists,
                           engine::Player& player, QObject* parent)
    : QObject(parent),
      m_playlists(playlists),
      m_names(std::make_unique<PlaylistNames>(namesHost, playlists)),
      m_view(std::make_unique<PlaylistView>(viewHost, player)),
      m_tags(std::make_unique<LazyTagReader>(*m_view))
{
    // Two kinds of miss must stay apart: nullopt means the pointer is not over the names at all,
    // so the drag still belongs to the list, while -1 means it is over the pane but on no name.
    m_view->namesRowAt = [this](QPoint global) -> std::optional<int> {
        if (!m_names->containsGlobal(global))
            return std::nullopt;
        return m_names->rowAtGlobal(global);
    };
    connect(m_view.get(), &PlaylistView::droppedOnName, this, &PlaylistRoom::copyToName);
    connect(m_view.get(), &PlaylistView::pathsDropped, this, &PlaylistRoom::AddPaths);
    connect(m_names.get(), &PlaylistNames::handled, this, [this] { m_view->list().SetFocus(); });
    // The row that comes with the request is dropped, because the rename dialog works on the
    // active playlist.
    m_names->renameRequested = [this](int) { openLocation(FrmAddLocation::kRename); };
    connect(&playlists, &PlaylistCollection::activeChanged, this, &PlaylistRoom::showActive);
    // A deleted playlist may have been the one shown, though the active id stays.
    connect(&playlists, &PlaylistCollection::namesChanged, this, &PlaylistRoom::showActive);
    // No signal has arrived yet at this point, so the first playlist is put into the view by hand.
    showActive();
}

PlaylistRoom::~PlaylistRoom() = default;

void PlaylistRoom::setAddOptions(const AddOptions& options, const QString& openFileFilter)
{
    m_addOptions = options;
    m_audioFilter = nameFilters(openFileFilter);
}

// setPlaylist empties and refills the list even for the playlist already shown, so it is skipped
// when nothing changed. When the shown playlist was deleted, the view's guarded pointer reads
// null, which differs from the active playlist and brings the new one in.
void PlaylistRoom::showActive()
{
    if (m_view->playlist() != m_playlists.Active())
        m_view->setPlaylist(m_playlists.Active());
}

void PlaylistRoom::copyToName(int namesRow)
{
    PlaylistModel* source = m_view->playlist();
    // Playlist ids are compared directly with rows of the names pane. Dropping songs on the name
    // of the playlist they come from does nothing.
    if (source && namesRow != m_playlists.ActiveID())
        source->CopyPlayList(m_playlists.GetOne(namesRow));
}

void PlaylistRoom::openMenuChoice(int item)
{
    PlaylistModel* active = m_playlists.Active();
    if (item == kAddFiles)
        AddFilesDialog();
    else if (item == kAddFolder)
        AddFolderDialog();
    else if (item == kAddLocation)
        openLocation(FrmAddLocation::kAddress);
    else if (item == kAddPlaylist)
        OpenPlaylistDialog();
    else if (item == kSavePlaylist)
        ExportPlaylistDialog();
    else if (item == kClearAll && active)
        active->ClearFile();
}

QString PlaylistRoom::folderPath() const
{
    return m_settings ? m_settings->value(kSettingSection, kFolderPathKey) : QString();
}

void PlaylistRoom::keepFolderPath(const QString& folder)
{
    if (m_settings)
        m_settings->setValue(kSettingSection, kFolderPathKey, withSeparator(folder));
}

// The flag goes up here and comes down only when the dialog finishes, so a caller that receives a
// dialog must open it, or later add commands would get null. The dialog deletes itself on closing;
// callers must not keep the pointer.
QFileDialog* PlaylistRoom::openAddDialog(const QString& nameFilter)
{
    if (m_addDialogOpen)
        return nullptr;
    m_addDialogOpen = true;
    QWidget* owner = m_view->list().hwnd();
    auto* dialog = new QFileDialog(owner ? owner->window() : nullptr, QString(), folderPath(), nameFilter);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    connect(dialog, &QFileDialog::finished, this, [this] { m_addDialogOpen = false; });
    return dialog;
}

void PlaylistRoom::chooseFiles(const QString& nameFilter, std::function<void(const QStringList&)> add)
{
    QFileDialog* dialog = openAddDialog(nameFilter);
    if (!dialog)
        return;
    // The files go to the active playlist as it is when the user confirms, not when the dialog was
    // opened, since `add` looks it up only then.
    connect(dialog, &QFileDialog::filesSelected, this, [this, add = std::move(add)](const QStringList& files) {
        if (files.isEmpty())
            return;
        keepFolderPath(QFileInfo(files.first()).absolutePath());
        add(files);
    });
    dialog->open();
}

void PlaylistRoom::AddFilesDialog()
{
    chooseFiles(m_audioFilter, [this](const QStringList& files) {
        // The chosen names go in as they are: nothing to read, so no worker.
        std::vector<clsItem> songs;
        songs.reserve(files.size());
        for (const QString& file : files)
            songs.push_back(localSong(file));
        appendAdded(m_playlists.Active(), std::move(songs));
    });
}

void PlaylistRoom::OpenPlaylistDialog()
{
    chooseFiles(kPlaylistFilter, [this](const QStringList& files) {
        addInBackground([files](const AddOptions& options) { return songsOfPlaylistFiles(files, options); });
    });
}

void PlaylistRoom::AddFolderDialog()
{
    QFileDialog* dialog = openAddDialog(QString());
    if (!dialog)
        return;
    // The chooser's own dialog, so that it shows the prompt.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setWindowTitle(QStringLiteral("請選擇資料夾："));
    dialog->setLabelText(QFileDialog::FileName, QStringLiteral("請選擇資料夾："));
    connect(dialog, &QFileDialog::filesSelected, this, [this](const QStringList& folders) {
        if (folders.isEmpty())
            return;
        // cleanPath drops a trailing separator and keepFolderPath puts one back, so the stored
        // form is the same whichever way the dialog spells the folder.
        keepFolderPath(QDir::cleanPath(folders.first()));
        AddPaths({folders.first()});
    });
    dialog->open();
}

void PlaylistRoom::AddPaths(const QStringList& paths)
{
    if (!paths.isEmpty())
        addInBackground([paths](const AddOptions& options) { return songsOfPaths(paths, options); });
}

void PlaylistRoom::addInBackground(std::function<std::vector<clsItem>(const AddOptions&)> songsOf)
{
    ++m_addsPending;
    // The target is fixed when the add is asked for, so switching playlists while the worker reads
    // does not redirect the songs. If that playlist is deleted meanwhile, the pointer turns null
    // and the songs are dropped.
    QPointer<PlaylistModel> target = m_playlists.Active();
    const WorkerThread::Link link = m_adder.link();
    // The worker gets its own copy, so a later setAddOptions on the UI thread cannot change the
    // options under a running job.
    AddOptions options = m_addOptions;
    options.import.cancel = link.token();
    // The job touches this room only through the link, which delivers nothing once the
    // room is going (it may outlive the room when stuck in a file system call at quit).
    m_adder.post([this, link, target, options = std::move(options), songsOf = std::move(songsOf)] {
        std::vector<clsItem> songs = songsOf(options);
        link.report(this, [this, target, songs = std::move(songs)]() mutable {
            // Counted down before appendAdded, so a slot connected to added() already sees this
            // add as finished. It also happens when the target playlist is gone.
            --m_addsPending;
            appendAdded(target, std::move(songs));
        });
    });
}

// Takes songs from both the direct and the worker route. With the target gone it still emits
// added(0), so whoever waits for the end of an add is told.
void PlaylistRoom::appendAdded(const QPointer<PlaylistModel>& target, std::vector<clsItem> songs)
{
    int count = 0;
    if (target) {
        // One redraw for the whole add, however long.
        const bool shown = m_view->playlist() == target;
        if (shown)
            m_view->list().Block(true);
        count = target->appendSongs(std::move(songs));
        // This only marks row 0 as the current one in a playlist without a mark; playback is not
        // started here.
        if (target->playing() < 0 && target->ListCount() > 0)
            target->setPlaying(0);
        if (shown)
            m_view->list().Block(false);
    }
    emit added(count);
}

void PlaylistRoom::findNext()
{
    PlaylistModel* active = m_playlists.Active();
    if (active && active->ListCount() > 0 && !LastSearchText.isEmpty())
        active->nFind(LastSearchText);
}

FrmAddLocation* PlaylistRoom::locationDialog() const
{
    return m_location.data();
}

void PlaylistRoom::openLocation(int mode)
{
    // The requested mode is ignored while a dialog is open: asking for search during an address
    // entry just raises the address dialog.
    if (m_location) {
        m_location->raise();
        m_location->activateWindow();
        return;
    }
    // Both the settings store and the list's widget are passed on as they are; the store is null
    // until setSettings is called.
    m_location = new FrmAddLocation(m_playlists, m_settings, m_view->list().hwnd());
    // Closed is gone, though the object itself goes a little later.
    connect(m_location, &QDialog::finished, this, [this] { m_location = nullptr; });
    connect(m_location, &FrmAddLocation::searched, this, [this](const QString& text) {
        // Kept so that findNext can repeat the search after the dialog has closed.
        LastSearchText = text;
        if (PlaylistModel* active = m_playlists.Active())
            active->nFind(text);
    });
    m_location->LoadMe(mode);
}

void PlaylistRoom::ExportPlaylistDialog()
{
    const PlaylistModel* active = m_playlists.Active();
    if (!active || active->ListCount() == 0)
        return;
    QWidget* owner = m_view->list().hwnd();
    const QString folder = m_settings ? m_settings->value(kSettingSection, kFolderPathKey) : QString();
    // The file dialog's own overwrite question is turned off because askYesNo asks it below;
    // otherwise the user would be asked twice.
    const QString path = askSavePath ? askSavePath(owner, folder)
                                     : QFileDialog::getSaveFileName(owner ? owner->window() : nullptr, QString(), folder,
                                                                    QStringLiteral("M3u8 (Utf-8) 播放清單 (*.m3u8)"),
                                                                    nullptr, QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty())
        return;
    // The folder is kept before the overwrite question, so it is remembered even when the user
    // answers no.
    if (m_settings)
        m_settings->setValue(kSettingSection, kFolderPathKey, QFileInfo(path).absolutePath());
    if (QFileInfo(path).exists() && !askYesNo(owner, QStringLiteral("檔案已存在，您要覆蓋它嗎？")))
        return;
    // A file that cannot be written leaves no message, and the old file as it was.
    SaveM3u8List(*active, path);
}

}  // namespace sonelle
