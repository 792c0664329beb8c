/*
 * Runs opens one at a time on a worker thread and hands the newest result to the owner thread.
 * open() fills the single waiting slot and wakes run(), which opens without the lock, queues the
 * result in m_done and raises the event count. The notifier then calls collect(), and deliver()
 * passes on a result whose id is still m_latest.
 */
#include "engine/track_opener.h"

#include <QtGlobal>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace sonelle::engine {

TrackOpener::TrackOpener(OpenFunction open, Finished finished, QObject* parent)
    : QObject(parent),
      m_open(std::move(open)),
      m_finished(std::move(finished)),
      m_doneFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      m_doneNotifier(m_doneFd, QSocketNotifier::Read),
      m_worker([this] { run(); })
{
    if (m_doneFd < 0)
        qWarning("TrackOpener: no event descriptor; opens will not report");
    connect(&m_doneNotifier, &QSocketNotifier::activated, this, &TrackOpener::collect);
}

TrackOpener::~TrackOpener()
{
    {
        const std::lock_guard lock(m_lock);
        m_quit = true;
        m_waiting.reset();
        if (m_running)
            m_running->store(true);
    }
    m_wake.notify_one();
    // The join comes before the descriptor is closed, as the worker may still write to it.
    m_worker.join();
    m_doneNotifier.setEnabled(false);
    if (m_doneFd >= 0)
        ::close(m_doneFd);
}

quint64 TrackOpener::open(Request request)
{
    const quint64 id = m_nextId++;
    {
        const std::lock_guard lock(m_lock);
        if (m_running)
            m_running->store(true);
        // Replaces a request still waiting: with 1 running and 2 waiting, asking for 3 flags 1 and
        // drops 2 unopened.
        m_waiting = Pending{id, std::move(request), std::make_shared<std::atomic<bool>>(false)};
    }
    m_latest = id;
    m_wake.notify_one();
    return id;
}

void TrackOpener::cancel()
{
    {
        const std::lock_guard lock(m_lock);
        if (m_running)
            m_running->store(true);
        m_waiting.reset();
    }
    m_latest = 0;
}

void TrackOpener::run()
{
    std::unique_lock lock(m_lock);
    for (;;) {
        // The condition is tested before sleeping, so a request made while the worker was busy is
        // not missed.
        m_wake.wait(lock, [this] { return m_quit || m_waiting; });
        if (m_quit)
            return;
        Pending pending = std::move(*m_waiting);
        m_waiting.reset();
        m_running = pending.cancel;
        lock.unlock();

        Result result;
        if (!pending.cancel->load())
            result = m_open(pending.request, *pending.cancel);

        lock.lock();
        m_running.reset();
        if (pending.cancel->load() || m_quit) {
            // Superseded or cancelled: the decoder (and its network thread) ends here,
            // off the owner thread.
            lock.unlock();
            result.decoder.reset();
            lock.lock();
            continue;
        }
        m_done.emplace_back(pending.id, std::move(result));
        const std::uint64_t one = 1;
        // Never blocks: the count would have to reach 2^64 - 1 first.
        [[maybe_unused]] const ssize_t written = ::write(m_doneFd, &one, sizeof one);
    }
}

void TrackOpener::collect()
{
    // The count is reset before the results are taken: a result left after this point
    // counts again and brings the owner back.
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t taken = ::read(m_doneFd, &count, sizeof count);
    std::vector<std::pair<quint64, Result>> done;
    {
        const std::lock_guard lock(m_lock);
        done.swap(m_done);
    }
    // Delivered outside the lock, because the callback may call open(), which takes the same
    // mutex.
    for (auto& [id, result] : done)
        deliver(id, std::move(result));
}

void TrackOpener::deliver(quint64 id, Result result)
{
    if (id != m_latest)
        return;  // cancelled after the worker finished
    // Cleared before the callback: an open() made inside it sets a new m_latest, which a later
    // reset would wipe, and that request's result would be dropped.
    m_latest = 0;
    m_finished(id, std::move(result));
}

}  // namespace sonelle::engine
