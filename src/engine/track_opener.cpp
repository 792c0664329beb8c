#include "engine/track_opener.h"

namespace sonelle::engine {

TrackOpener::TrackOpener(OpenFunction open, Finished finished, QObject* parent)
    : QObject(parent), m_open(std::move(open)), m_finished(std::move(finished)), m_worker([this] { run(); })
{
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
    m_worker.join();
}

quint64 TrackOpener::open(const QString& address, bool network)
{
    const quint64 id = m_nextId++;
    {
        const std::lock_guard lock(m_lock);
        if (m_running)
            m_running->store(true);
        m_waiting = Request{id, address, network, std::make_shared<std::atomic<bool>>(false)};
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
        m_wake.wait(lock, [this] { return m_quit || m_waiting; });
        if (m_quit)
            return;
        Request request = std::move(*m_waiting);
        m_waiting.reset();
        m_running = request.cancel;
        lock.unlock();

        Result result;
        if (!request.cancel->load())
            result = m_open(request.address, request.network, *request.cancel);

        lock.lock();
        m_running.reset();
        if (request.cancel->load() || m_quit) {
            // Superseded or cancelled: the decoder (and its network thread) ends here,
            // off the owner thread.
            lock.unlock();
            result.decoder.reset();
            lock.lock();
            continue;
        }
        // The queued call must be copyable: the decoder travels in a shared holder.
        auto holder = std::make_shared<Result>(std::move(result));
        QMetaObject::invokeMethod(
            this, [this, id = request.id, holder] { deliver(id, std::move(*holder)); }, Qt::QueuedConnection);
    }
}

void TrackOpener::deliver(quint64 id, Result result)
{
    if (id != m_latest)
        return;  // cancelled after the worker finished
    m_latest = 0;
    m_finished(id, std::move(result));
}

}  // namespace sonelle::engine
