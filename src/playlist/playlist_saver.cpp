#include "playlist/playlist_saver.h"

#include "core/atomic_file.h"
#include "playlist/playlist_collection.h"
#include "playlist/store_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace sonelle {

// The writing thread and what it shares with the saver. Owned jointly by the saver and
// the thread, so a thread left to finish a slow write after the saver is gone still has
// it.
struct PlaylistSaver::Worker {
    std::mutex lock;
    std::condition_variable wake;  // a job was queued, or stop was set
    std::condition_variable idle;  // the queue ran empty with nothing under way
    // Guarded by lock: path → the bytes to write there, or nothing to remove the file. A
    // newer snapshot of a file replaces one not written yet.
    std::map<QString, std::optional<QByteArray>> jobs;
    bool busy = false;      // guarded by lock: a job taken off the queue is under way
    bool stop = false;      // guarded by lock: end once the queue is empty
    int failures = 0;       // guarded by lock: jobs that failed so far
    PlaylistSaver* receiver = nullptr;  // guarded by lock: the saver while it exists

    void run();
};

void PlaylistSaver::Worker::run()
{
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        wake.wait(guard, [this] { return stop || !jobs.empty(); });
        if (jobs.empty())
            return;  // stopped, and nothing left to write
        auto job = jobs.extract(jobs.begin());
        busy = true;
        guard.unlock();
        const QString& path = job.key();
        bool ok;
        if (job.mapped())
            ok = writeFileAtomically(path, *job.mapped());
        else
            ok = !QFile::exists(path) || QFile::remove(path);
        guard.lock();
        busy = false;
        if (!ok)
            ++failures;
        // Posted under the lock, so the saver cannot go meanwhile; a call still queued when
        // it goes is dropped with it.
        if (receiver)
            QMetaObject::invokeMethod(
                receiver, [saver = receiver, path = QString(path), ok] { saver->onWritten(path, ok); },
                Qt::QueuedConnection);
        if (jobs.empty())
            idle.notify_all();
    }
}

PlaylistSaver::PlaylistSaver(PlaylistCollection& playlists, const QString& folder, QObject* parent)
    : QObject(parent),
      m_playlists(playlists),
      m_folder(folder),
      m_highestCount(playlists.Count()),
      m_worker(std::make_shared<Worker>())
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &PlaylistSaver::saveChanged);
    connect(&m_playlists, &PlaylistCollection::namesChanged, this, &PlaylistSaver::onNamesChanged);
    watchPlaylists();
    // A playlist without a file (never saved, or its file was unreadable and set aside)
    // gets one, so the files alone say which playlists there are.
    const QDir dir(m_folder);
    for (int id = 0; id < m_playlists.Count(); ++id) {
        const QFileInfo file(dir.filePath(storeFileName(id)));
        if (!file.exists() && !file.isSymLink())
            m_changed.insert(m_playlists.GetOne(id));
    }
    if (hasPendingChanges())
        schedule(m_saveDelayMs);

    m_worker->receiver = this;
    std::thread([worker = m_worker] { worker->run(); }).detach();
}

PlaylistSaver::~PlaylistSaver()
{
    saveChanged();
    if (!m_gaveUp)
        flush(kQuitWaitMs);
    const std::lock_guard<std::mutex> guard(m_worker->lock);
    m_worker->receiver = nullptr;
    m_worker->stop = true;
    m_worker->wake.notify_all();
}

void PlaylistSaver::neverTouch(const QStringList& paths)
{
    for (const QString& path : paths)
        m_neverTouch.insert(path);
}

void PlaylistSaver::setSaveDelayMs(int ms)
{
    m_saveDelayMs = ms;
}

void PlaylistSaver::watchPlaylists()
{
    for (int id = 0; id < m_playlists.Count(); ++id) {
        const PlaylistModel* list = m_playlists.GetOne(id);
        connect(list, &PlaylistModel::rowsChanged, this, &PlaylistSaver::onPlaylistChanged, Qt::UniqueConnection);
        connect(list, &PlaylistModel::songChanged, this, &PlaylistSaver::onPlaylistChanged, Qt::UniqueConnection);
        connect(list, &PlaylistModel::playingChanged, this, &PlaylistSaver::onPlaylistChanged, Qt::UniqueConnection);
    }
}

void PlaylistSaver::onPlaylistChanged()
{
    m_changed.insert(static_cast<const PlaylistModel*>(sender()));
    schedule(m_saveDelayMs);
}

void PlaylistSaver::onNamesChanged()
{
    // A rename, an added playlist, or a delete that moved every later playlist one id down:
    // each file is compared with what it holds.
    watchPlaylists();
    m_highestCount = std::max(m_highestCount, m_playlists.Count());
    m_allChanged = true;
    schedule(m_saveDelayMs);
}

void PlaylistSaver::schedule(int delayMs)
{
    if (!m_timer.isActive())
        m_timer.start(delayMs);
}

bool PlaylistSaver::hasPendingChanges() const
{
    return m_allChanged || !m_changed.isEmpty();
}

void PlaylistSaver::saveChanged()
{
    m_timer.stop();
    if (!hasPendingChanges())
        return;
    const QDir dir(m_folder);
    std::map<QString, std::optional<QByteArray>> jobs;
    for (int id = 0; id < m_playlists.Count(); ++id) {
        const PlaylistModel* list = m_playlists.GetOne(id);
        const QString path = dir.filePath(storeFileName(id));
        if ((!m_allChanged && !m_changed.contains(list)) || m_neverTouch.contains(path))
            continue;
        QByteArray bytes = encodeStoreFile(list->Title(), list->playing(), list->Songs());
        const size_t hash = qHash(bytes);
        const auto last = m_handedOver.constFind(path);
        if (last != m_handedOver.cend() && *last == hash)
            continue;
        m_handedOver.insert(path, hash);
        m_removed.remove(path);
        jobs.insert_or_assign(path, std::move(bytes));
    }
    if (m_allChanged) {
        // Ids that held a playlist in this run and hold none now.
        for (int id = m_playlists.Count(); id < m_highestCount; ++id) {
            const QString path = dir.filePath(storeFileName(id));
            if (m_neverTouch.contains(path) || m_removed.contains(path))
                continue;
            m_handedOver.remove(path);
            m_removed.insert(path);
            jobs.insert_or_assign(path, std::nullopt);
        }
    }
    m_changed.clear();
    m_allChanged = false;
    if (jobs.empty())
        return;
    const std::lock_guard<std::mutex> guard(m_worker->lock);
    for (auto& [path, bytes] : jobs)
        m_worker->jobs.insert_or_assign(path, std::move(bytes));
    m_worker->wake.notify_all();
}

bool PlaylistSaver::flush(int waitMs)
{
    int failuresBefore;
    {
        const std::lock_guard<std::mutex> guard(m_worker->lock);
        failuresBefore = m_worker->failures;
    }
    saveChanged();
    std::unique_lock<std::mutex> guard(m_worker->lock);
    const bool done = m_worker->idle.wait_for(guard, std::chrono::milliseconds(waitMs), [this] {
        return m_worker->jobs.empty() && !m_worker->busy;
    });
    if (!done)
        m_gaveUp = true;
    return done && m_worker->failures == failuresBefore;
}

void PlaylistSaver::onWritten(const QString& path, bool ok)
{
    if (ok) {
        m_failed.remove(path);
        return;
    }
    // Written (or removed) again with the next save, whatever it holds by then.
    m_handedOver.remove(path);
    m_removed.remove(path);
    m_allChanged = true;
    if (!m_failed.contains(path)) {
        m_failed.insert(path);
        emit saveFailed(path);
    }
    schedule(kRetryMs);
}

}  // namespace sonelle
