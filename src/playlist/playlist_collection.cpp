#include "playlist/playlist_collection.h"

#include "playlist/store_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace sonelle {
namespace {

// Store files are numbered with 16-bit ids; the search for leftovers stops there.
constexpr int kLastStoreId = 32767;

}  // namespace

QString PlaylistCollection::defaultTitle()
{
    return QStringLiteral("播放清單");
}

PlaylistCollection::PlaylistCollection(QObject* parent) : QObject(parent)
{
    Add();
}

PlaylistCollection::~PlaylistCollection() = default;

PlaylistModel* PlaylistCollection::GetOne(int id) const
{
    if (id < 0 || id > hBound())
        return nullptr;
    return m_lists[std::size_t(id)].get();
}

QString PlaylistCollection::Name(int id) const
{
    const PlaylistModel* list = GetOne(id);
    return list ? list->Title() : QString();
}

void PlaylistCollection::setName(int id, const QString& title)
{
    if (PlaylistModel* list = GetOne(id)) {
        list->setTitle(title);
        emit namesChanged();
    }
}

bool PlaylistCollection::Add()
{
    if (Count() >= kMaxPlaylists)
        return false;
    auto list = std::make_unique<PlaylistModel>();
    list->setTitle(defaultTitle());
    list->setId(Count());
    m_lists.push_back(std::move(list));
    emit namesChanged();
    return true;
}

bool PlaylistCollection::Create()
{
    if (!Add())
        return false;
    Activate(hBound());
    return true;
}

void PlaylistCollection::Activate(int id)
{
    if (id == m_active || !GetOne(id))
        return;
    m_active = id;
    emit activeChanged(id);
}

void PlaylistCollection::Delete(int id)
{
    if (Count() <= 1 || !GetOne(id))
        return;
    m_lists.erase(m_lists.begin() + id);
    for (int i = 0; i < Count(); ++i)
        m_lists[std::size_t(i)]->setId(i);
    if (id < m_active) {
        --m_active;  // the same playlist stays active under its new id
    } else {
        m_active = std::min(m_active, hBound());
        emit activeChanged(m_active);
    }
    emit namesChanged();
}

int restorePlaylists(PlaylistCollection& collection, const QString& folder, int count, int active)
{
    if (count <= 0)
        return 0;
    count = std::min(count, PlaylistCollection::kMaxPlaylists);
    while (collection.Count() < count)
        collection.Add();
    collection.Activate(active);
    int unread = 0;
    const QDir dir(folder);
    for (int id = 0; id < collection.Count(); ++id) {
        // A playlist that was never saved has no file yet: it simply starts empty.
        const QString path = dir.filePath(storeFileName(id));
        if (QFileInfo::exists(path) && !LoadPlaylist(*collection.GetOne(id), path))
            ++unread;
    }
    return unread;
}

int savePlaylists(const PlaylistCollection& collection, const QString& folder)
{
    const QDir dir(folder);
    int unsaved = 0;
    for (int id = 0; id < collection.Count(); ++id) {
        if (!SavePlaylist(*collection.GetOne(id), dir.filePath(storeFileName(id))))
            ++unsaved;
    }
    for (int id = collection.Count(); id <= kLastStoreId; ++id) {
        const QString stale = dir.filePath(storeFileName(id));
        if (!QFileInfo::exists(stale) && !QFileInfo(stale).isSymLink())
            break;
        QFile::remove(stale);
    }
    return unsaved;
}

}  // namespace sonelle
