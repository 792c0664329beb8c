/*
 * Small helpers for whole files, byte order and memory use; the file helpers report failure only
 * by an empty array or false.
 */
#include "support/files.h"

#include <QFile>

#include <sys/resource.h>

namespace sonelle::testing {

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as failure too.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool makeSparseFile(const QString& path, qint64 size, const QByteArray& start)
{
    QFile file(path);
    // resize() comes last: it extends the file past `start`, and that extension is the hole.
    return file.open(QIODevice::WriteOnly) && file.write(start) == start.size() && file.resize(size);
}

QByteArray utf16BeWithMark(const QString& text)
{
    QByteArray bytes("\xFE\xFF");
    // Surrogate pairs go out unit by unit, high byte first: é gives 00 E9.
    for (const QChar c : text)
        bytes.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    return bytes;
}

qint64 peakResidentBytes()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;  // kilobytes on Linux
}

}  // namespace sonelle::testing
