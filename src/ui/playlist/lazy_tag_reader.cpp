#include "ui/playlist/lazy_tag_reader.h"

#include "playlist/playlist_import.h"
#include "playlist/playlist_model.h"
#include "tags/tag_reader.h"
#include "ui/playlist/playlist_view.h"

#include <algorithm>
#include <limits>

namespace sonelle {
namespace {

// Reads handed to the worker at once: one being read, one ready behind it, so the
// worker never waits for the window thread to pick the next.
constexpr int kReadsAhead = 2;
// Rows the background pass looks at in one turn of the event loop before it lets the
// window run again (a long list of songs already read).
constexpr int kSweepRowsPerTurn = 2000;

bool needsReading(const clsItem& song)
{
    return song.Tag == 0 && song.Http == 0 && !song.File.isEmpty() && !isStreamAddress(song.File);
}

}  // namespace

LazyTagReader::LazyTagReader(PlaylistView& view, QObject* parent)
    : QObject(parent), m_view(view)
{
    connect(&view, &PlaylistView::needsTags, this, &LazyTagReader::want);
    connect(&view, &PlaylistView::shownListChanged, this, &LazyTagReader::restartSweep);
    restartSweep();
}

void LazyTagReader::want(int row)
{
    PlaylistModel* list = m_view.playlist();
    if (!list)
        return;
    if (!needsReading(list->Songs().Item(row)))
        return;
    watch(list);
    const quint64 id = list->songId(row);
    if (!m_known.insert({list, id}).second)
        return;
    m_waiting.push_back({list, list, id, row, list->Songs().File(row)});
    feed();
}

void LazyTagReader::watch(PlaylistModel* list)
{
    if (m_watched == list)
        return;
    disconnect(m_watchConnection);
    m_watched = list;
    // Rows moved: the rows the waiting requests remember are stale. The view draws its
    // rows again, and those still unread ask again with their new rows.
    m_watchConnection = connect(list, &PlaylistModel::rowsChanged, this, &LazyTagReader::dropWaiting);
}

void LazyTagReader::dropWaiting()
{
    for (const Request& request : m_waiting)
        m_known.erase({request.key, request.id});
    m_waiting.clear();
    restartSweep();
}

void LazyTagReader::restartSweep()
{
    m_sweepRow = 0;
    if (PlaylistModel* shown = m_view.playlist(); shown && shown != m_sweptList) {
        m_sweptList = shown;
        m_sweepFailed.clear();
        // Its rows moving sends the pass back to the top, also while no row is drawn.
        watch(shown);
    }
    if (!m_sweepQueued) {
        m_sweepQueued = true;
        QMetaObject::invokeMethod(this, &LazyTagReader::sweep, Qt::QueuedConnection);
    }
}

void LazyTagReader::sweep()
{
    m_sweepQueued = false;
    PlaylistModel* list = m_view.playlist();
    if (!list || m_sweeping || m_reading >= kReadsAhead || !m_waiting.empty())
        return;  // the drawn rows first; land() comes back here
    if (list != m_sweptList) {
        restartSweep();
        return;
    }
    const int end = std::min(list->ListCount(), m_sweepRow + kSweepRowsPerTurn);
    for (; m_sweepRow < end; ++m_sweepRow) {
        const quint64 id = list->songId(m_sweepRow);
        if (!needsReading(list->Songs().Item(m_sweepRow)) || m_known.count({list, id}) ||
            m_sweepFailed.count({list, id}))
            continue;
        m_known.insert({list, id});
        m_sweeping = true;
        read({list, list, id, m_sweepRow, list->Songs().File(m_sweepRow), true});
        ++m_sweepRow;
        return;
    }
    if (m_sweepRow < list->ListCount()) {
        m_sweepQueued = true;
        QMetaObject::invokeMethod(this, &LazyTagReader::sweep, Qt::QueuedConnection);
    }
}

void LazyTagReader::feed()
{
    PlaylistModel* shown = m_view.playlist();
    const int top = m_view.list().TopItem();
    const int bottom = std::max(top, m_view.list().BottomItem());
    const int reach = bottom - top + 1;  // a page on either side stays wanted
    const auto distance = [&](const Request& request) {
        return request.row < top ? top - request.row : std::max(0, request.row - bottom);
    };
    // Requests of another list, or scrolled more than a page away, are dropped.
    std::erase_if(m_waiting, [&](const Request& request) {
        const bool drop = request.list != shown || distance(request) > reach;
        if (drop)
            m_known.erase({request.key, request.id});
        return drop;
    });
    while (m_reading < kReadsAhead && !m_waiting.empty()) {
        const auto nearest = std::min_element(m_waiting.begin(), m_waiting.end(),
                                              [&](const Request& a, const Request& b) { return distance(a) < distance(b); });
        const Request request = *nearest;
        m_waiting.erase(nearest);
        read(request);
    }
    if (m_waiting.empty())
        sweep();
}

void LazyTagReader::read(const Request& request)
{
    ++m_reading;
    m_worker.post([this, request, link = m_worker.link()] {
        // On the worker thread: the one place a media file is opened.
        if (link.cancelled())
            return;
        clsItem song;
        song.File = request.file;
        const bool read = FillSongTags(song);
        link.report(this, [this, request, read, song] { land(request, read, song); });
    });
}

void LazyTagReader::land(const Request& request, bool read, const clsItem& tags)
{
    --m_reading;
    m_known.erase({request.key, request.id});
    if (request.background) {
        m_sweeping = false;
        if (!read)
            m_sweepFailed.insert({request.key, request.id});
    }
    PlaylistModel* list = request.list;
    if (read && list) {
        const int row = list->rowOfSong(request.id, request.row);
        if (row >= 0) {
            const clsItem& song = list->Songs().Item(row);
            if (song.Tag == 0 && song.File == request.file)
                list->setSongTags(row, tags);
        }
    }
    feed();
}

}  // namespace sonelle
