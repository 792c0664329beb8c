#pragma once

#include "audio/decoder.h"
#include "playlist/cls_song_array.h"
#include "tags/title_text.h"

#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace sonelle::engine {

// Opens decoders on a worker thread of its own, so that connecting to a station (up to
// the network time-out) or probing a file never holds up the window thread.
//
// One request counts at a time: a new open() or cancel() raises the cancel flag of the
// request in progress (its open gives up as soon as it looks at the flag) and drops a
// request still waiting. A result comes back to the `finished` callback on the owner
// thread, through its event loop, and only for the newest request: a decoder that arrives
// too late is destroyed on the worker. Public methods: owner thread only.
//
// The worker never calls into Qt: it leaves results under its lock and counts them on an
// event descriptor that the owner's event loop watches. A lock and a descriptor are
// hand-overs every thread checker sees (a queued Qt call would pass through Qt's own
// atomics, which ThreadSanitizer cannot follow in an uninstrumented Qt).
class TrackOpener : public QObject {
public:
    // What to open, with everything the open needs from the owner's settings taken when
    // it is asked for, so the worker reads nothing the owner may change meanwhile.
    struct Request {
        QString address;
        bool network = false;  // an internet address, else a local path
        bool lyrics = false;   // also read the lyrics file beside a local file
        QString lyricsCodePage;  // of a lyrics file without a byte-order mark
    };
    // What an open gives: a decoder, or why there is none.
    struct Result {
        std::unique_ptr<audio::Decoder> decoder;
        bool missing = false;  // a local file that does not exist
        // The lines of the lyrics file beside a local file, when asked for and found.
        std::optional<clsSongArray> lyrics;
        // A local file's display fields as its tags give them (MediaInfo), read here so
        // that the owner thread never opens the file for its title.
        std::optional<FileTitleFields> titleFields;
        // The fields a playlist row takes from the file (Title … Year, Time; Tag 1), when
        // MediaInfo could read it: a row started before its tags were read gets them.
        std::optional<clsItem> rowTags;
    };
    // Worker thread: opens the request's address. Long waits must watch `cancel`.
    using OpenFunction = std::function<Result(const Request& request, const std::atomic<bool>& cancel)>;

    // Owner thread: the newest request ended; the decoder is null when the address could
    // not be opened.
    using Finished = std::function<void(quint64 request, Result result)>;

    TrackOpener(OpenFunction open, Finished finished, QObject* parent = nullptr);
    ~TrackOpener() override;  // cancels; waits only for an open that ignores its flag

    // Starts an open and returns its request number (never 0).
    quint64 open(Request request);
    void cancel();
    // A request is waiting or running whose result has not been reported.
    bool busy() const { return m_latest != 0; }

private:
    struct Pending {
        quint64 id = 0;
        Request request;
        std::shared_ptr<std::atomic<bool>> cancel;
    };
    void run();
    void collect();  // owner thread, when the worker has counted results
    void deliver(quint64 id, Result result);

    OpenFunction m_open;   // fixed
    Finished m_finished;   // fixed
    quint64 m_latest = 0;  // owner thread: the request whose result is awaited, 0 for none
    quint64 m_nextId = 1;  // owner thread

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::optional<Pending> m_waiting;                // guarded by m_lock
    std::shared_ptr<std::atomic<bool>> m_running;    // guarded by m_lock: cancel flag in progress
    std::vector<std::pair<quint64, Result>> m_done;  // guarded by m_lock: finished opens, oldest first
    bool m_quit = false;                             // guarded by m_lock
    int m_doneFd;                                    // eventfd: the worker adds 1 per finished open
    QSocketNotifier m_doneNotifier;                  // owner thread: m_doneFd is readable
    std::thread m_worker;                            // last: starts after the fields are ready
};

}  // namespace sonelle::engine
