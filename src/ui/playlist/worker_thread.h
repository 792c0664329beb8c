#pragma once

#include <QObject>
#include <QThread>

#include <utility>

namespace sonelle {

// One thread for the slow work of a room (reading files, listing folders): jobs run
// there one after another in the order posted, and report back to the window thread
// by posting to an object that lives there. Created and destroyed on the window thread;
// the destructor lets the job under way finish and drops the ones not yet started.
class WorkerThread {
public:
    explicit WorkerThread(const char* name) : m_worker(new QObject)
    {
        m_thread.setObjectName(QString::fromLatin1(name));
        m_worker->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
        m_thread.start(QThread::LowPriority);
    }
    ~WorkerThread()
    {
        m_thread.requestInterruption();
        m_thread.quit();
        m_thread.wait();
    }
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Runs `job` on the thread after the jobs posted before it.
    template <typename Job>
    void post(Job&& job)
    {
        QMetaObject::invokeMethod(m_worker, std::forward<Job>(job), Qt::QueuedConnection);
    }

private:
    QThread m_thread;
    QObject* m_worker;  // lives on m_thread
};

}  // namespace sonelle
