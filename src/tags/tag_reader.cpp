#include "tags/tag_reader.h"

#include "core/path_ops.h"
#include "playlist/cls_item.h"
#include "tags/media_info_file.h"


namespace sonelle {
namespace {

QString firstOf(const MediaInfoFile& file, const char* name, const char* fallback)
{
    const QString value = file.general(QString::fromLatin1(name));
    return value.isEmpty() ? file.general(QString::fromLatin1(fallback)) : value;
}

QString artistOf(const MediaInfoFile& file)
{
    return firstOf(file, "Artist", "Performer");
}

QString yearOf(const MediaInfoFile& file)
{
    return firstOf(file, "Recorded_Date", "Encoded_Date");
}

}  // namespace

TagFields ReadTagFields(const QString& path)
{
    TagFields fields;
    const MediaInfoFile file(path);
    if (!file.isOpen())
        return fields;
    fields.Title = file.general(QStringLiteral("Title"));
    fields.Artist = artistOf(file);
    fields.Album = file.general(QStringLiteral("Album"));
    // The writer puts the album artist into the composer frame; an APEv2 tag has no
    // composer, and MediaInfo gives its "Album Artist" item as "ALBUM ARTIST".
    fields.AlbumArtist = firstOf(file, "Composer", "ALBUM ARTIST");
    fields.Year = yearOf(file);
    fields.Genre = file.general(QStringLiteral("Genre"));
    // This MediaInfo names the total "Track/Position_Total"; "Track/Total" does not exist.
    const QString position = file.general(QStringLiteral("Track/Position"));
    const QString total = file.general(QStringLiteral("Track/Position_Total"));
    fields.Track = total.isEmpty() ? position : position + u'/' + total;
    // MediaInfo joins the lines of a comment or lyrics with " / ", so a saved multi-line
    // text comes back as it was written. An APEv2 tag's lyrics come only as "LYRICS".
    fields.Comment = file.general(QStringLiteral("Comment"));
    fields.Comment.replace(QStringLiteral(" / "), QStringLiteral("\r\n"));
    QString lyrics = firstOf(file, "Lyrics", "LYRICS");
    lyrics.replace(QStringLiteral(" / "), QStringLiteral("\r\n"));
    lyrics.replace(QChar(0xFF0F), QStringLiteral("\r\n"));
    fields.Lyrics = lyrics;
    return fields;
}

bool ReadSongTags(const QString& path, SongTags& tags)
{
    const MediaInfoFile file(path);
    if (!file.isOpen())
        return false;
    tags.Title = file.general(QStringLiteral("Title"));
    if (tags.Title.isEmpty())
        tags.Title = FileTitle(path, true);
    tags.Artist = artistOf(file);
    tags.Album = file.general(QStringLiteral("Album"));
    tags.Year = yearOf(file);
    tags.Track = file.general(QStringLiteral("Track/Position"));
    // Milliseconds, sometimes with a fraction ("2037.551"): whole seconds, rounded down.
    const double ms = file.general(QStringLiteral("Duration")).toDouble();
    tags.Time = ms > 0 ? static_cast<int>(ms / 1000.0) : 0;
    return true;
}

bool FillSongTags(clsItem& song)
{
    if (song.Tag != 0)
        return false;
    SongTags tags;
    if (!ReadSongTags(song.File, tags))
        return false;
    song.Title = tags.Title;
    song.Artist = tags.Artist;
    song.Album = tags.Album;
    song.Year = tags.Year;
    song.Track = tags.Track;
    song.Time = tags.Time;
    song.Tag = 1;
    return true;
}

}  // namespace sonelle
