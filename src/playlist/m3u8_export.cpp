#include "playlist/m3u8_export.h"

#include "core/atomic_file.h"
#include "playlist/playlist_model.h"

namespace sonelle {

QByteArray ToUtf8(const QString& text)
{
    return text.toUtf8();
}

QByteArray m3u8Bytes(const clsSongArray& songs)
{
    QByteArray lines;
    for (int row = 0; row < songs.ListCount(); ++row) {
        const clsItem& song = songs.Item(row);
        if (song.Cue == 0)
            lines.append(ToUtf8(song.File)).append("\r\n");
    }
    if (lines.isEmpty())
        return {};
    return QByteArray("\xEF\xBB\xBF") + lines;
}

bool SaveM3u8List(const PlaylistModel& playlist, const QString& path)
{
    const QByteArray bytes = m3u8Bytes(playlist.Songs());
    return !bytes.isEmpty() && writeFileAtomically(path, bytes);
}

}  // namespace sonelle
