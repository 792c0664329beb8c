#include "playlist/playlist_collection.h"

#include "playlist/store_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace sonelle {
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

QStringList RestoredPlaylists::untouchable() const
{
    QStringList files;
    for (const Unreadable& file : unreadable) {
        if (file.keptAs.isEmpty())
            files << file.file;
    }
    return files;
}

QString unreadableStoreName(const QString& storeFile, const QDateTime& when)
{
    return storeFile + QStringLiteral(".unreadable-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

namespace {

// Puts an unreadable store file's bytes under unreadableStoreName, by renaming it (`move`)
// or copying it; the new name, or empty when none could be taken. Neither QFile::rename
// nor QFile::copy replaces an existing file, so a file set aside earlier in the same
// second stays and this one takes a numbered name.
QString setAside(const QString& path, bool move)
{
    const QString aside = unreadableStoreName(path, QDateTime::currentDateTime());
    for (int n = 0; n < 100; ++n) {
        const QString name = n == 0 ? aside : aside + u'-' + QString::number(n);
        if (QFileInfo::exists(name) || QFileInfo(name).isSymLink())
            continue;
        if (move ? QFile::rename(path, name) : QFile::copy(path, name))
            return name;
        if (!QFileInfo::exists(path))
            return {};
    }
    return {};
}

QString moveAside(const QString& path)
{
    return setAside(path, true);
}

QString copyAside(const QString& path)
{
    return setAside(path, false);
}

}  // namespace

RestoredPlaylists restorePlaylists(PlaylistCollection& collection, const QString& folder, int countHint, int active)
{
    const QDir dir(folder);
    int count = std::clamp(countHint, 1, PlaylistCollection::kMaxPlaylists);
    for (int id = PlaylistCollection::kMaxPlaylists - 1; id >= count; --id) {
        const QFileInfo file(dir.filePath(storeFileName(id)));
        if (file.exists() || file.isSymLink()) {
            count = id + 1;
            break;
        }
    }
    while (collection.Count() < count)
        collection.Add();
    collection.Activate(active);

    RestoredPlaylists restored;
    for (int id = 0; id < collection.Count(); ++id) {
        // A playlist that was never saved has no file yet: it simply starts empty.
        const QString path = dir.filePath(storeFileName(id));
        const QFileInfo file(path);
        if (!file.exists())
            continue;
        bool complete = true;
        if (LoadPlaylist(*collection.GetOne(id), path, &complete)) {
            // The songs before the damage are in the playlist; the next save would drop
            // the rest, so the whole file is kept beside it first.
            if (!complete)
                restored.unreadable.push_back({path, copyAside(path), true});
            continue;
        }
        // Nothing to keep in an empty file, a folder or a pipe; a file with bytes the
        // player cannot read may still hold the user's songs.
        if (!file.isFile() || file.size() == 0)
            continue;
        restored.unreadable.push_back({path, moveAside(path), false});
    }
    return restored;
}

}  // namespace sonelle
