#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace sonelle {

// The per-user lock that keeps a second copy of the player from starting. It is a lock
// file named after the title in the user's runtime folder ($XDG_RUNTIME_DIR, else a
// private folder in the temporary folder, else, when that name is taken by another user
// or by a link, the user's cache folder). A lock left by a process that no longer runs
// (a crash, SIGKILL) is taken over.
class SingleInstanceLock {
public:
    explicit SingleInstanceLock(const QString& title, const QString& runtimeFolder = {});
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // True when this process now holds the lock; false when another running process
    // holds it. Never waits.
    bool tryAcquire();
    void release();
    bool isHeld() const { return m_held; }
    QString lockPath() const { return m_path; }

    static QString defaultRuntimeFolder();

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    bool m_held = false;
};

}  // namespace sonelle
