/*
 * Writes through QSaveFile, so the target changes only when commit() renames the finished
 * temporary file.
 */
#include "core/atomic_file.h"

#include <QFileInfo>
#include <QSaveFile>

namespace sonelle {

bool writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    const QFileInfo existing(path);
    // Renaming needs write permission on the folder, not on the file, so a read-only target is
    // tested for explicitly.
    if (existing.exists() && !existing.isWritable())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace sonelle
