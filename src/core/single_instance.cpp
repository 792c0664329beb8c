#include "core/single_instance.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace sonelle {

SingleInstanceLock::SingleInstanceLock(const QString& title, const QString& runtimeFolder)
{
    const QString folder = runtimeFolder.isEmpty() ? defaultRuntimeFolder() : runtimeFolder;
    QDir().mkpath(folder);
    QString name = title;
    name.replace(u'/', u'_');
    m_path = QDir(folder).filePath(name + QStringLiteral(".lock"));
    m_lock = std::make_unique<QLockFile>(m_path);
    // Age alone never makes the lock stale: only a holder that no longer runs does.
    m_lock->setStaleLockTime(0);
}

SingleInstanceLock::~SingleInstanceLock()
{
    release();
}

bool SingleInstanceLock::tryAcquire()
{
    if (!m_held)
        m_held = m_lock->tryLock(0);
    return m_held;
}

void SingleInstanceLock::release()
{
    if (m_held) {
        m_lock->unlock();
        m_held = false;
    }
}

QString SingleInstanceLock::defaultRuntimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return runtime;
    // Private to the user, so another user's lock never stops this user's player. The
    // temporary folder is shared: a name taken by another user, a link or a folder others
    // can write is never used (it would let them hold or steal the lock).
    const QString folder = QDir::tempPath() + QStringLiteral("/sonelle-%1").arg(getuid());
    const QByteArray native = QFile::encodeName(folder);
    mkdir(native.constData(), 0700);
    struct stat st{};
    if (lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid()) {
        if ((st.st_mode & 077) == 0 || chmod(native.constData(), 0700) == 0)
            return folder;
    }
    // The user's own cache folder, which only this user can write.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/sonelle");
    QDir().mkpath(cache);
    return cache;
}

}  // namespace sonelle
