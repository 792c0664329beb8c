#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace sonelle {

// Runs work on threads of their own and hands its results back to the owner's thread.
// Every job gets a new thread, so a job held up by a file system that does not answer
// holds up nothing else; such a thread is simply left behind. The owner lives on the UI
// thread; what a job posts runs there, in order, only while the owner exists: once it is
// destroyed, posts are dropped and a job still running may end quietly.
class OffThread : public QObject {
    Q_OBJECT
public:
    // Queues `call` to run on the owner's thread; false (nothing queued) once the owner
    // is gone. Callable from the job's thread only.
    using Post = std::function<bool(std::function<void()> call)>;

    explicit OffThread(QObject* parent = nullptr);
    ~OffThread() override;

    // Starts `work` on a new thread. It posts its results (captured by value) through the
    // Post it is given and should stop when a post fails.
    void start(std::function<void(const Post& post)> work);

private:
    struct Mailbox;
    std::shared_ptr<Mailbox> m_mailbox;
};

}  // namespace sonelle
