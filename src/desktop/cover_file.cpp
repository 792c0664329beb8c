/*
 * Gives other programs a file to show for a cover and keeps track of the one file it wrote itself.
 * Publishing either hands out the folder's own picture or writes a copy of the encoded bytes; that
 * copy is remembered, and the next successful write or the destructor deletes it.
 */
#include "desktop/cover_file.h"

#include "core/atomic_file.h"
#include "cover/cover_art.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QStandardPaths>

namespace sonelle::desktop {

namespace {

// The picture's own format as a file suffix, so viewers that go by the name open it.
QString suffixOf(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer);
    return format.isEmpty() ? QStringLiteral("img") : QString::fromLatin1(format);
}

}  // namespace

CoverFile::CoverFile(QString folder) : m_folder(std::move(folder)) {}

CoverFile::~CoverFile()
{
    removeWritten();
}

QString CoverFile::publish(const CoverArt& art)
{
    if (!art.hasPicture())
        return {};
    // This path never enters m_written, so removeWritten() cannot delete a picture from the user's
    // music folder.
    if (art.source == CoverSource::Folder)
        return art.file;
    if (art.encoded.isEmpty() || m_folder.isEmpty())
        return {};
    const QByteArray hash = QCryptographicHash::hash(art.encoded, QCryptographicHash::Sha1).toHex().left(16);
    const QString path = m_folder + QStringLiteral("/cover-%1.%2").arg(QString::fromLatin1(hash), suffixOf(art.encoded));
    // Equal bytes give the same name, so going on would rewrite the file and then have
    // removeWritten() delete it.
    if (path == m_written)
        return path;
    if (!writeFileAtomically(path, art.encoded))
        return {};
    // Only once the new file is complete: when the write fails, the old one stays and is still
    // tracked.
    removeWritten();
    m_written = path;
    return path;
}

void CoverFile::removeWritten()
{
    if (!m_written.isEmpty())
        QFile::remove(m_written);
    m_written.clear();
}

QString coverFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    const QString folder = runtime + QStringLiteral("/sonelle");
    if (!QDir().mkpath(folder))
        return {};
    // mkpath() also succeeds for an existing folder, so the rights are set on each call; the
    // owner's execute right lets files inside be reached.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

}  // namespace sonelle::desktop
