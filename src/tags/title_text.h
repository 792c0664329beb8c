#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace sonelle {

// The display title of a local file or CD track: template "%ar [%al (%yr)] - %tn.%ti",
// filled by plain replacement in this order: track (or " - %tn." removed), artist (or
// "%ar " removed), album (or " [%al (%yr)]" and then "[%al (%yr)]" removed), year (or
// " (%yr)" removed), title (also when empty).
struct FileTitleFields {
    QString Title;
    QString Artist;
    QString Album;
    QString Track;
    QString Year;
};
QString FileDisplayTitle(const FileTitleFields& fields);

// The fields an internet stream's Ogg comments give.
struct StreamComments {
    QString Album;
    QString AlbumArtist;
    QString Artist;
    QString Title;
    QString Year;
    QString Track;
};

// Parses an Ogg comment block as the audio library hands it over: NUL-terminated UTF-8
// texts ending with an empty one. The block is taken up to its first pair of zero bytes
// and decoded leniently; every "album artist" (any case) becomes "albumist"; comments are
// split at NUL and at CR LF and trimmed; the keys album=, albumist=, artist=, title=,
// date= and tracknumber= (any case) give the fields, a later comment replacing an
// earlier one with the same key. Nothing (nullopt) when the block holds no text.
std::optional<StreamComments> ParseOggComments(const QByteArray& block);

// The display title of a stream from its comments: template "%ar [%al (%yr)] %tn. %ti";
// the album artist is preferred to the artist; without an album the year is not shown.
QString StreamDisplayTitle(const StreamComments& comments);

// The title of an ICY metadata text "StreamTitle='…';…" (the key in any case): the text
// between the opening quote and the "';" that closes it. A text without "';" ends at its
// first ";" (the character before it, the closing quote, left out), and a text without
// ";" at its end, without a closing quote. Nothing when the text does not begin with
// "StreamTitle='".
std::optional<QString> ParseStreamTitle(const QString& metaText);

// The tray icon's tip: the player's title, CR LF, the display title.
QString TrayTip(const QString& currentTitle);

}  // namespace sonelle
