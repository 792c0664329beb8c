#include "folders/off_thread.h"

#include <mutex>
#include <system_error>
#include <thread>

namespace sonelle {

// Shared by the owner and its jobs. `receiver` is the owner while it exists; the lock
// keeps it from being destroyed while a job posts to it.
struct OffThread::Mailbox {
    std::mutex lock;
    QObject* receiver = nullptr;  // guarded by lock
};

OffThread::OffThread(QObject* parent) : QObject(parent), m_mailbox(std::make_shared<Mailbox>())
{
    m_mailbox->receiver = this;
}

OffThread::~OffThread()
{
    const std::lock_guard<std::mutex> guard(m_mailbox->lock);
    m_mailbox->receiver = nullptr;
}

void OffThread::start(std::function<void(const Post& post)> work)
{
    Post post = [mailbox = m_mailbox](std::function<void()> call) {
        const std::lock_guard<std::mutex> guard(mailbox->lock);
        if (!mailbox->receiver)
            return false;
        // Events posted to the receiver are dropped with it if it goes first.
        QMetaObject::invokeMethod(mailbox->receiver, std::move(call), Qt::QueuedConnection);
        return true;
    };
    try {
        std::thread([work = std::move(work), post = std::move(post)] { work(post); }).detach();
    } catch (const std::system_error&) {
        // No thread to be had (the process is out of them): the job is not done, and what
        // waits for it shows nothing, as for a file system that does not answer.
    }
}

}  // namespace sonelle
