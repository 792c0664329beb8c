/*
 * Turns the tags of a song file, or the metadata blocks of a stream, into one display title and
 * passes it on through the callbacks in HandOver. The file overloads all end in the one taking
 * FileTitleFields, whether the fields come from a list row or are read from the path. Streams
 * share showStreamSong instead, which drops a title equal to the last one it was given.
 */
#include "tags/display_titles.h"

#include "core/path_ops.h"
#include "core/text_codec.h"
#include "playlist/cls_song_array.h"
#include "tags/tag_reader.h"

namespace sonelle {

DisplayTitles::DisplayTitles(HandOver handOver, bool picture)
    : m_handOver(std::move(handOver)), m_picture(picture), m_codePage(QString::fromLatin1(kDefaultCodePage))
{
}

void DisplayTitles::UpdateFileTitle(const QString& path, const FileTitleFields& fields)
{
    m_currentTitle = FileDisplayTitle(fields);
    setTrayTip();
    // The tray tip is already set here, so it follows the song even without pictures; the cover
    // lookup and the popup do not.
    if (!m_picture)
        return;
    // Clearing comes before the lookup, or it could wipe a picture the lookup had just delivered.
    if (m_handOver.clearPopupPicture)
        m_handOver.clearPopupPicture();
    if (m_handOver.lookUpCover)
        m_handOver.lookUpCover({CoverRequest::Local, ParentFolder(path), fields.Album, fields.Artist, fields.Title, {}});
    if (m_handOver.showPopup)
        m_handOver.showPopup(fields.Title + QStringLiteral("\r\n") + fields.Artist + QStringLiteral("\r\n") + fields.Album);
}

void DisplayTitles::UpdateFileTitle(const QString& path, int index, const clsSongArray& songs)
{
    const clsItem& song = songs.Item(index);
    UpdateFileTitle(path, FileTitleFields{song.Title, song.Artist, song.Album, song.Track, song.Year});
}

void DisplayTitles::UpdateFileTitle(const QString& path)
{
    UpdateFileTitle(path, FolderModeTitleFields(path));
}

void DisplayTitles::UpdateStreamTitle(const std::optional<QByteArray>& oggComments,
                                      const std::optional<QByteArray>& metaText)
{
    const std::optional<StreamComments> comments =
        oggComments ? ParseOggComments(*oggComments) : std::nullopt;
    // Ogg comments win; metaText is used only when they are absent or do not parse.
    if (comments) {
        m_currentTitle = StreamDisplayTitle(*comments);
        // Track "3" with Title "Intro" gives "3.Intro"; an empty Track adds no dot.
        const QString trackTitle = (comments->Track.isEmpty() ? QString() : comments->Track + u'.') + comments->Title;
        showStreamSong(m_currentTitle,
                       {CoverRequest::Web, {}, comments->Album, comments->Artist, comments->Title, {}},
                       trackTitle + QStringLiteral("\r\n") + comments->Artist + QStringLiteral("\r\n") + comments->Album);
    } else {
        if (!metaText) {
            m_currentTitle.clear();
            return;
        }
        // Text that yields no title leaves m_currentTitle as it was.
        if (const std::optional<QString> title = ParseStreamTitle(fromAnsiText(*metaText, m_codePage))) {
            m_currentTitle = *title;
            showStreamSong(*title, {CoverRequest::Query, {}, {}, {}, {}, *title}, QStringLiteral("\r\n") + *title);
        }
    }
    setTrayTip();
}

void DisplayTitles::showStreamSong(const QString& title, const CoverRequest& request, const QString& popupText)
{
    if (title == m_lastStreamTitle)
        return;
    // Remembered before the picture test, so it is recorded without pictures too.
    m_lastStreamTitle = title;
    if (!m_picture)
        return;
    if (m_handOver.lookUpCover)
        m_handOver.lookUpCover(request);
    if (m_handOver.showPopup)
        m_handOver.showPopup(popupText);
}

void DisplayTitles::setTrayTip()
{
    if (m_handOver.setTrayTip)
        m_handOver.setTrayTip(TrayTip(m_currentTitle));
}

FileTitleFields FolderModeTitleFields(const QString& path)
{
    SongTags tags;
    // Only a failed read falls back to the file name; after a successful one, even an empty Title
    // is kept.
    if (!ReadSongTags(path, tags))
        tags.Title = FileTitle(path, true);
    return {tags.Title, tags.Artist, tags.Album, tags.Track, tags.Year};
}

}  // namespace sonelle
