#include "tags/media_info_file.h"

#include <cstddef>
#include <MediaInfoDLL/MediaInfoDLL_Static.h>

#include <QFile>
#include <QFileInfo>

#include <string>

namespace sonelle {
namespace {

std::wstring toWide(const QString& text)
{
    return text.toStdWString();
}

// MediaInfo turns the wide path into a file-system name through the C library's locale,
// which fails for non-ASCII names under a non-UTF-8 locale. The buffer interface does
// not depend on it: the file is read here and handed over piece by piece, following the
// seeks MediaInfo asks for.
bool openThroughBuffer(void* handle, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    MediaInfo_Open_Buffer_Init(handle, static_cast<MediaInfo_int64u>(size), 0);
    QByteArray piece(64 * 1024, Qt::Uninitialized);
    for (int rounds = 0; rounds < 100000; ++rounds) {
        const qint64 got = file.read(piece.data(), piece.size());
        if (got <= 0)
            break;
        const std::size_t state = MediaInfo_Open_Buffer_Continue(
            handle, reinterpret_cast<MediaInfo_int8u*>(piece.data()), static_cast<std::size_t>(got));
        if (state & 0x08)  // finished
            break;
        const MediaInfo_int64u seekTo = MediaInfo_Open_Buffer_Continue_GoTo_Get(handle);
        if (seekTo != static_cast<MediaInfo_int64u>(-1)) {
            if (!file.seek(static_cast<qint64>(seekTo)))
                break;
            MediaInfo_Open_Buffer_Init(handle, static_cast<MediaInfo_int64u>(size), seekTo);
        }
    }
    MediaInfo_Open_Buffer_Finalize(handle);
    return MediaInfo_Count_Get(handle, MediaInfo_Stream_General, static_cast<std::size_t>(-1)) > 0;
}

}  // namespace

MediaInfoFile::MediaInfoFile(const QString& path)
{
    // Regular files only: opening a named pipe would wait for a writer forever.
    if (!QFileInfo(path).isFile())
        return;
    m_handle = MediaInfo_New();
    if (!m_handle)
        return;
    m_open = MediaInfo_Open(m_handle, toWide(path).c_str()) != 0;
    if (!m_open) {
        MediaInfo_Close(m_handle);
        m_open = openThroughBuffer(m_handle, path);
    }
}

MediaInfoFile::~MediaInfoFile()
{
    if (m_handle) {
        MediaInfo_Close(m_handle);
        MediaInfo_Delete(m_handle);
    }
}

QString MediaInfoFile::general(const QString& name) const
{
    if (!m_open)
        return {};
    const std::wstring key = toWide(name);
    // The returned text lives only until the next call on the handle: copied at once.
    const wchar_t* text = MediaInfo_Get(m_handle, MediaInfo_Stream_General, 0, key.c_str(),
                                        MediaInfo_Info_Text, MediaInfo_Info_Name);
    if (!text || !*text)
        return {};
    return QString::fromWCharArray(text);
}

}  // namespace sonelle
