#include "ui/playlist/playlist_room.h"

#include "core/settings_store.h"
#include "playlist/m3u8_export.h"
#include "playlist/playlist_collection.h"
#include "ui/playlist/frm_add_location.h"
#include "ui/playlist/message_boxes.h"
#include "ui/playlist/playlist_names.h"
#include "ui/playlist/playlist_view.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QTableView>

namespace sonelle {
namespace {

enum OpenMenuItem { kAddLocation = 3, kSavePlaylist = 5, kClearAll = 6 };

const QString kSettingSection = QStringLiteral("Setting");
const QString kFolderPathKey = QStringLiteral("FolderPath");

}  // namespace

PlaylistRoom::PlaylistRoom(QWidget* namesHost, QWidget* viewHost, PlaylistCollection& playlists,
                           engine::Player& player, QObject* parent)
    : QObject(parent),
      m_playlists(playlists),
      m_names(std::make_unique<PlaylistNames>(namesHost, playlists)),
      m_view(std::make_unique<PlaylistView>(viewHost, player))
{
    m_view->namesRowAt = [this](QPoint global) -> std::optional<int> {
        if (!m_names->containsGlobal(global))
            return std::nullopt;
        return m_names->rowAtGlobal(global);
    };
    connect(m_view.get(), &PlaylistView::droppedOnName, this, &PlaylistRoom::copyToName);
    connect(m_names.get(), &PlaylistNames::handled, this, [this] { m_view->list().SetFocus(); });
    m_names->renameRequested = [this](int) { openLocation(FrmAddLocation::kRename); };
    connect(&playlists, &PlaylistCollection::activeChanged, this, &PlaylistRoom::showActive);
    // A deleted playlist may have been the one shown, though the active id stays.
    connect(&playlists, &PlaylistCollection::namesChanged, this, &PlaylistRoom::showActive);
    showActive();
}

PlaylistRoom::~PlaylistRoom() = default;

void PlaylistRoom::showActive()
{
    if (m_view->playlist() != m_playlists.Active())
        m_view->setPlaylist(m_playlists.Active());
}

void PlaylistRoom::copyToName(int namesRow)
{
    PlaylistModel* source = m_view->playlist();
    if (source && namesRow != m_playlists.ActiveID())
        source->CopyPlayList(m_playlists.GetOne(namesRow));
}

void PlaylistRoom::openMenuChoice(int item)
{
    PlaylistModel* active = m_playlists.Active();
    if (item == kAddLocation)
        openLocation(FrmAddLocation::kAddress);
    else if (item == kSavePlaylist)
        ExportPlaylistDialog();
    else if (item == kClearAll && active)
        active->ClearFile();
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
    if (m_location) {
        m_location->raise();
        m_location->activateWindow();
        return;
    }
    m_location = new FrmAddLocation(m_playlists, m_settings, m_view->list().hwnd());
    // Closed is gone, though the object itself goes a little later.
    connect(m_location, &QDialog::finished, this, [this] { m_location = nullptr; });
    connect(m_location, &FrmAddLocation::searched, this, [this](const QString& text) {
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
    const QString path = askSavePath ? askSavePath(owner, folder)
                                     : QFileDialog::getSaveFileName(owner ? owner->window() : nullptr, QString(), folder,
                                                                    QStringLiteral("M3u8 (Utf-8) 播放清單 (*.m3u8)"),
                                                                    nullptr, QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty())
        return;
    if (m_settings)
        m_settings->setValue(kSettingSection, kFolderPathKey, QFileInfo(path).absolutePath());
    if (QFileInfo(path).exists() && !askYesNo(owner, QStringLiteral("檔案已存在，您要覆蓋它嗎？")))
        return;
    // A file that cannot be written leaves no message, and the old file as it was.
    SaveM3u8List(*active, path);
}

}  // namespace sonelle
