#include "playlist/m3u8_export.h"

#include "core/atomic_file.h"
#include "playlist/playlist_model.h"

namespace sonelle {

QByteArray ToUtf8(const QString& text)
{
    return text.toUtf8();
}

QByteArray m3u8Bytes(const clsSongArray& songs, QStringList* left)
{
    QByteArray lines;
    for (int row = 0; row < songs.ListCount(); ++row) {
        const clsItem& song = songs.Item(row);
        if (song.Cue != 0)
            continue;
        // One entry a line: a name holding a line break would end its line early and
        // make up another entry from the rest.
        if (song.File.contains(u'\r') || song.File.contains(u'\n')) {
            if (left)
                left->append(song.File);
            continue;
        }
        lines.append(ToUtf8(song.File)).append("\r\n");
    }
    if (lines.isEmpty())
        return {};
    return QByteArray("\xEF\xBB\xBF") + lines;
}

bool SaveM3u8List(const PlaylistModel& playlist, const QString& path, QStringList* left)
{
    const QByteArray bytes = m3u8Bytes(playlist.Songs(), left);
    return !bytes.isEmpty() && writeFileAtomically(path, bytes);
}

}  // namespace sonelle
