#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace sonelle {

// One thread for the slow work of a room (reading files, listing folders): jobs run
// there one after another in the order posted, and report back to the window thread
// through a Link. Created and destroyed on the window thread.
//
// The destructor cancels: the job under way sees its token and stops at its next
// entry, the ones not yet started are dropped, and no report is delivered after it. It
// waits at most kQuitWaitMs for the thread; a job stuck longer in one call nothing can
// interrupt (a read from a mount that stopped answering) is left to finish on its own,
// the thread is given up and the window thread goes on quitting.
class WorkerThread {
    struct Shared {
        std::atomic<bool> cancel{false};
        std::mutex gate;  // held while a report is posted and while cancelling
    };

public:
    static constexpr int kQuitWaitMs = 1000;

    // What a job takes with it (by value): the cancel token, and the one way back to the
    // window thread. Stays valid after the WorkerThread is gone.
    class Link {
    public:
        bool cancelled() const { return m_shared->cancel.load(std::memory_order_relaxed); }
        std::shared_ptr<const std::atomic<bool>> token() const { return {m_shared, &m_shared->cancel}; }

        // From the worker: runs `report` on `receiver`'s thread unless the work was
        // cancelled. A report posted before the cancel is dropped with `receiver` if that
        // goes first; none is posted after it.
        template <typename Report>
        void report(QObject* receiver, Report&& report) const
        {
            const std::lock_guard lock(m_shared->gate);
            if (!m_shared->cancel.load())
                QMetaObject::invokeMethod(receiver, std::forward<Report>(report), Qt::QueuedConnection);
        }

    private:
        friend class WorkerThread;
        explicit Link(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}
        std::shared_ptr<Shared> m_shared;
    };

    explicit WorkerThread(const char* name) : m_thread(new QThread), m_worker(new QObject)
    {
        m_thread->setObjectName(QString::fromLatin1(name));
        m_worker->moveToThread(m_thread);
        QObject::connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
        m_thread->start(QThread::LowPriority);
    }
    ~WorkerThread()
    {
        {
            const std::lock_guard lock(m_shared->gate);
            m_shared->cancel.store(true);
        }
        m_thread->requestInterruption();
        m_thread->quit();
        if (m_thread->wait(QDeadlineTimer(kQuitWaitMs))) {
            delete m_thread;
            return;
        }
        // Given up: the job ends when its call returns, posts nothing, and the thread's
        // loop then ends too. Its QThread is kept to the end of the process (a running
        // QThread must not be deleted), on a list so it is not taken for a leak. The list
        // itself is never destroyed: the threads must stay reachable through the end of
        // exit(), when the leak check runs.
        static std::mutex lock;
        static auto* const givenUp = new std::vector<QThread*>;
        const std::lock_guard guard(lock);
        givenUp->push_back(m_thread);
    }
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    Link link() const { return Link(m_shared); }

    // Runs `job` on the thread after the jobs posted before it; not at all once cancelled
    // (the thread's loop may still hand it over after a job it was stuck in).
    template <typename Job>
    void post(Job&& job)
    {
        QMetaObject::invokeMethod(
            m_worker,
            [shared = m_shared, job = std::forward<Job>(job)]() mutable {
                if (!shared->cancel.load())
                    job();
            },
            Qt::QueuedConnection);
    }

private:
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    QThread* m_thread;  // deleted unless given up at destruction
    QObject* m_worker;  // lives on m_thread
};

}  // namespace sonelle
