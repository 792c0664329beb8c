#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

namespace sonelle {

class PlaylistCollection;
class PlaylistModel;

// Keeps the store files of a running player in step with its playlists. Created on the
// window thread after the playlists were restored; lives there.
//
// A playlist whose songs, order, marked row or name changed (PlaylistModel::rowsChanged,
// songChanged, playingChanged; PlaylistCollection::namesChanged for names, adds and
// deletes) is encoded on the window thread — a snapshot, so the worker never reads a list
// the window is changing — at most saveDelayMs after the first change, and the bytes are
// written on a worker thread with writeFileAtomically. Further changes do not restart the
// delay, so a list that keeps changing (tags read row by row) is still written about once
// a delay. Bytes equal to those last handed over for the same file are not written again.
//
// Store files past the last playlist are removed only for ids that held a playlist in this
// run (the user deleted it); files the player never had a playlist for stay.
//
// A file that could not be written is reported by saveFailed once, and written again with
// the next save (at the latest kRetryMs after the failure).
class PlaylistSaver : public QObject {
    Q_OBJECT
public:
    static constexpr int kSaveDelayMs = 1000;
    static constexpr int kRetryMs = 5000;
    // Longest time flush() and the destructor wait for the worker.
    static constexpr int kQuitWaitMs = 1000;

    // `folder` holds the store files. The playlists of `playlists` as they are now count as
    // saved, except those without a store file, which are written with the first save;
    // `playlists` outlives the saver.
    PlaylistSaver(PlaylistCollection& playlists, const QString& folder, QObject* parent = nullptr);
    // Hands over what changed and waits for the worker at most kQuitWaitMs in all (nothing
    // when flush() already gave up on it); a worker still busy then is left to finish on
    // its own.
    ~PlaylistSaver() override;

    // Files never written or removed in this run (store files whose bytes could not be
    // set aside at start).
    void neverTouch(const QStringList& paths);
    void setSaveDelayMs(int ms);

    // Hands every changed playlist to the worker now, without waiting.
    void saveChanged();
    // saveChanged, then waits until the worker has written everything handed over, at most
    // `waitMs`. True when it has and every write succeeded. Called at quit, and from an
    // exit that does not return to the event loop.
    bool flush(int waitMs = kQuitWaitMs);
    // A change not handed over yet.
    bool hasPendingChanges() const;

signals:
    // `path` could not be written (or removed); once until a write of it succeeds again.
    void saveFailed(const QString& path);

private:
    struct Worker;

    void watchPlaylists();
    void onPlaylistChanged();
    void onNamesChanged();
    void schedule(int delayMs);
    void onWritten(const QString& path, bool ok);

    PlaylistCollection& m_playlists;
    const QString m_folder;
    QTimer m_timer;  // single shot: the next save
    int m_saveDelayMs = kSaveDelayMs;
    bool m_allChanged = false;
    QSet<const PlaylistModel*> m_changed;     // only compared, never dereferenced
    QHash<QString, size_t> m_handedOver;      // path → hash of the bytes last handed over
    QSet<QString> m_removed;                  // paths last handed over for removal
    QSet<QString> m_failed;                   // reported and not written since
    QSet<QString> m_neverTouch;
    int m_highestCount;                       // most playlists at once in this run
    bool m_gaveUp = false;                    // a wait for the worker timed out
    std::shared_ptr<Worker> m_worker;
};

}  // namespace sonelle
