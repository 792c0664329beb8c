#pragma once

#include "tags/title_text.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace sonelle {

class clsSongArray;

// A request for the picture of the song that starts playing.
struct CoverRequest {
    enum Kind {
        Local,  // embedded picture, then the song's folder, then the web: folder, album, artist, title
        Web,    // web image search with album, artist and title
        Query,  // web image search with `query` as the whole search text
    };
    Kind kind = Local;
    QString folder;  // ends with "/"
    QString album;
    QString artist;
    QString title;
    QString query;
};

// Builds `CurrentTitle`, the one line of display text of the playing song (window
// caption, tray tip, MPRIS title), from a file's fields or a stream's tags, and hands the
// song over to the cover lookup and the song popup when the Picture option is on.
// Lives on the UI thread; the callbacks are called synchronously from the updates.
class DisplayTitles {
public:
    struct HandOver {
        std::function<void(const QString& tip)> setTrayTip;
        std::function<void()> clearPopupPicture;
        std::function<void(const CoverRequest&)> lookUpCover;
        std::function<void(const QString& text)> showPopup;  // three lines joined by CR LF
    };

    explicit DisplayTitles(HandOver handOver = {}, bool picture = false);

    // The Picture option (cover lookup and popup); off by default.
    void setPicture(bool on) { m_picture = on; }
    bool picture() const { return m_picture; }
    // The code page of stream metadata texts that are not UTF-8.
    void setCodePage(const QString& codePage) { m_codePage = codePage; }

    const QString& CurrentTitle() const { return m_currentTitle; }
    // The stream title for which the popup was last shown.
    const QString& LastStreamTitle() const { return m_lastStreamTitle; }

    // A local file or CD track starts playing with these fields.
    void UpdateFileTitle(const QString& path, const FileTitleFields& fields);
    // Playlist mode: the fields of entry `index` of `songs`.
    void UpdateFileTitle(const QString& path, int index, const clsSongArray& songs);
    // Folder mode: the fields read from the file through MediaInfo.
    void UpdateFileTitle(const QString& path);

    // Called every second while a stream plays, with the stream's Ogg comment block
    // (tag kind 2) and its metadata text (tag kind 5, "StreamTitle='…';…"), each nullopt
    // when the stream has none.
    void UpdateStreamTitle(const std::optional<QByteArray>& oggComments,
                           const std::optional<QByteArray>& metaText);

private:
    void setTrayTip();
    void showStreamSong(const QString& title, const CoverRequest& request, const QString& popupText);

    HandOver m_handOver;
    bool m_picture = false;
    QString m_codePage;
    QString m_currentTitle;
    QString m_lastStreamTitle;
};

// The fields folder mode shows for a file: title (the file name without extension when
// the tag has none or MediaInfo cannot open the file), artist, album, year, track
// position without the total.
FileTitleFields FolderModeTitleFields(const QString& path);

}  // namespace sonelle
