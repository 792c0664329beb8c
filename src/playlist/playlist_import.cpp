/*
 * Turns playlist files into song records: a list's bytes are read in one go, split into text
 * lines, and each line becomes a stream, a local file or nothing. playlistFileSongs picks the
 * parser by extension and returns the songs, while ImportM3u and ImportPls also append them to a
 * playlist. A list that cannot be read travels on as an empty byte array rather than as an error.
 * Nothing is kept between calls; the code page, the file check and cancellation come from the
 * ImportOptions.
 */
#include "playlist/playlist_import.h"

#include "core/text_file.h"
#include "playlist/cue_sheet.h"
#include "playlist/playlist_model.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace sonelle {
namespace {

bool isAbsoluteEntry(const QString& entry)
{
    // The length test comes first because at(1) needs a second character.
    return entry.startsWith(kPathSeparator) || (entry.size() >= 2 && entry.at(1) == u':')
        || entry.startsWith(QStringLiteral("\\\\"));
}

}  // namespace

bool HasExtension(const QString& path, int list, const QString& supportedExtensions)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0 || dot == path.size() - 1)
        return false;
    QString listText;
    switch (list) {
    case kAudioExtensions: listText = supportedExtensions.toUpper(); break;
    case kM3uExtensions: listText = QStringLiteral(".M3U.M3U8."); break;
    case kPlsExtensions: listText = QStringLiteral(".PLS."); break;
    case kCueExtensions: listText = QStringLiteral(".CUE."); break;
    default: return false;
    }
    // The dot stays on the extension and another closes it, so "a.mp3" looks for ".MP3.". For
    // "/my.dir/song" the last dot is in the folder name, and ".DIR/SONG." matches none of the
    // fixed lists.
    return listText.contains(path.mid(dot).toUpper() + u'.');
}

bool isStreamAddress(QStringView text)
{
    return text.startsWith(u"HTTP", Qt::CaseInsensitive) || text.startsWith(u"MMS", Qt::CaseInsensitive);
}

clsItem streamSong(const QString& address)
{
    clsItem song;
    // The address serves as the title too, and Tag 1 marks the song as having no tags left to
    // read.
    song.File = address;
    song.Title = address;
    song.Tag = 1;
    song.Http = 1;
    return song;
}

clsItem localSong(const QString& path)
{
    clsItem song;
    song.File = path;
    return song;
}

QByteArray listFileBytes(const QString& path, qint64 maxBytes)
{
    // Only regular files: opening a named pipe would wait for a writer.
    QFile file(ApiPath(path));
    if (!QFileInfo(file.fileName()).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    // The size is checked before the buffer is made: a list file is outside input, and a
    // sparse file can claim gigabytes it never had to store.
    const qint64 size = file.size();
    // A file of exactly maxBytes is still read.
    if (size > maxBytes)
        return {};
    // One read into a buffer of the file's size: far faster than readAll's growing buffer
    // for the lists of many megabytes a large collection makes. A file that shrank
    // meanwhile gives what is left of it; one that grew, its first `size` bytes.
    QByteArray bytes(size, Qt::Uninitialized);
    const qint64 got = file.read(bytes.data(), bytes.size());
    // A failed read gives -1, which becomes length 0. Cutting to what arrived also drops the part
    // of the buffer that was not filled.
    bytes.truncate(std::max<qint64>(got, 0));
    return bytes;
}

QString listFolderOf(const QString& path)
{
    return WithBackslash(QFileInfo(path).absolutePath());
}

QString listEntryPath(const QString& entry, const QString& base)
{
    if (isAbsoluteEntry(entry))
        return entry;
    // With base "/music/", the entry "Rock\a.mp3" becomes "/music/Rock/a.mp3". A ".." in the entry
    // is kept as written.
    QString relative = entry;
    relative.replace(u'\\', kPathSeparator);
    return base + relative;
}

std::vector<clsItem> m3uSongs(const QByteArray& bytes, const QString& listFolder, const ImportOptions& options)
{
    const QStringList lines = textLinesOf(bytes, options.codePage);
    std::vector<clsItem> songs;
    if (lines.size() < 2)
        return songs;
    for (const QString& rawLine : lines) {
        // Cancelling ends the loop but still returns the songs found so far, so a caller that
        // wants none of them has to check for itself.
        if (options.cancelled())
            break;
        const QString line = rawLine.trimmed();
        if (line.isEmpty())
            continue;
        // Streams are picked out before any path is built, since an address would otherwise be
        // joined to the list's folder.
        if (isStreamAddress(line)) {
            songs.push_back(streamSong(line));
            continue;
        }
        const QString path = listEntryPath(line, listFolder);
        // The extension is tested first because it needs no disk access: a line like
        // "#EXTINF:123,Name" has no dot and is dropped without a file check.
        if (HasExtension(line, kAudioExtensions, options.supportedExtensions) && options.fileExists(path))
            songs.push_back(localSong(path));
    }
    return songs;
}

std::vector<clsItem> plsSongs(const QByteArray& bytes, const ImportOptions& options)
{
    const QStringList lines = textLinesOf(bytes, options.codePage);
    std::vector<clsItem> songs;
    if (lines.size() < 2)
        return songs;
    // Unlike M3U, relative entries do not start from the list's own folder; without a working
    // folder in the options, the process's current one is used.
    const QString base = WithBackslash(options.workingFolder.isEmpty() ? QDir::currentPath() : options.workingFolder);
    for (const QString& rawLine : lines) {
        if (options.cancelled())
            break;
        const QString line = rawLine.trimmed();
        const qsizetype equals = line.indexOf(u'=');
        // The first "=" alone splits the line: "File1=a=b.mp3" gives "a=b.mp3". A line without "="
        // gives an empty value and is skipped.
        const QString value = equals < 0 ? QString() : line.mid(equals + 1);
        if (value.isEmpty())
            continue;
        if (isStreamAddress(value)) {
            songs.push_back(streamSong(value));
            continue;
        }
        const QString path = listEntryPath(value, base);
        // Keys are not looked at, so "NumberOfEntries=2" is dropped here simply because no file
        // named "2" exists in the base folder.
        if (options.fileExists(path))
            songs.push_back(localSong(path));
    }
    return songs;
}

int ImportM3u(const QString& path, PlaylistModel& playlist, const ImportOptions& options)
{
    // The list is parsed completely before the playlist is touched, and appendSongs then adds the
    // songs as one change.
    return playlist.appendSongs(m3uSongs(listFileBytes(path), listFolderOf(path), options));
}

int ImportPls(const QString& path, PlaylistModel& playlist, const ImportOptions& options)
{
    return playlist.appendSongs(plsSongs(listFileBytes(path), options));
}

std::optional<std::vector<clsItem>> playlistFileSongs(const QString& path, const ImportOptions& options)
{
    if (HasExtension(path, kM3uExtensions))
        return m3uSongs(listFileBytes(path), listFolderOf(path), options);
    if (HasExtension(path, kPlsExtensions))
        return plsSongs(listFileBytes(path), options);
    if (HasExtension(path, kCueExtensions)) {
        // A missing sheet gives an empty list, not nullopt, so the caller can tell a playlist file
        // without songs from a file that is no playlist.
        if (!options.fileExists(path))
            return std::vector<clsItem>{};
        return cueSongs(listFileBytes(path), listFolderOf(path), options);
    }
    return std::nullopt;
}

}  // namespace sonelle
