#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "ui/playlist/worker_thread.h"

#include <set>
#include <utility>
#include <vector>

namespace sonelle {

struct clsItem;
class PlaylistModel;
class PlaylistView;

// Fills in the tags of songs whose rows the playlist view draws while their tags are
// unread (Tag 0), without the window thread ever opening a media file: the view asks
// (needsTags), one worker thread reads the file through MediaInfo, and the result is
// stored on the window thread in the song it was read for, found again by its identity
// (PlaylistModel::songId), so a sort, a deletion or a drag in between cannot put the tags
// on another song. A song gone meanwhile, or read again from elsewhere, drops the result.
//
// The rows nearest the visible ones are read first; requests that have scrolled far out
// of view are dropped (their rows ask again when they are drawn again). When no drawn row
// waits, the rest of the shown list is read in the background, top to bottom, one file at
// a time, so that its total time comes to count every song without scrolling; a drawn row
// asking meanwhile waits for at most that one file. A stream row is never opened. A file
// MediaInfo cannot open keeps Tag 0 and is tried again when its row is drawn next (the
// background pass tries it once). Window thread only, except the reads themselves.
class LazyTagReader : public QObject {
    Q_OBJECT
public:
    // `view` outlives the reader.
    explicit LazyTagReader(PlaylistView& view, QObject* parent = nullptr);
    // Waits for a read under way (one file) before the worker ends.
    ~LazyTagReader() override = default;

    // Requests waiting or being read.
    int outstanding() const { return int(m_waiting.size()) + m_reading; }

private:
    struct Request {
        QPointer<PlaylistModel> list;
        const PlaylistModel* key = nullptr;  // the list, also once it is gone
        quint64 id = 0;
        int row = 0;  // where the song was when asked for
        QString file;
        bool background = false;  // from the pass over the rows not drawn
    };
    using Key = std::pair<const PlaylistModel*, quint64>;

    void want(int row);
    void watch(PlaylistModel* list);
    void dropWaiting();
    void feed();
    void read(const Request& request);
    void land(const Request& request, bool read, const clsItem& tags);
    // The background pass: hands the next unread row of the shown list to the worker when
    // nothing else is read; restarts from the top when the rows changed or another list
    // shows.
    void sweep();
    void restartSweep();

    PlaylistView& m_view;
    WorkerThread m_worker{"sonelle-tags"};
    QPointer<PlaylistModel> m_watched;  // the list whose reordering clears m_waiting
    QMetaObject::Connection m_watchConnection;
    std::vector<Request> m_waiting;
    std::set<Key> m_known;  // waiting or being read
    int m_reading = 0;      // handed to the worker, result not yet back
    QPointer<PlaylistModel> m_sweptList;  // the list the background pass is over
    int m_sweepRow = 0;                   // where it looks next
    bool m_sweeping = false;              // a background read is with the worker
    bool m_sweepQueued = false;           // sweep() is posted to the event loop
    std::set<Key> m_sweepFailed;          // songs the background pass could not read
};

}  // namespace sonelle
