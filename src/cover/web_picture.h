#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace sonelle {

// The web step of the cover lookup, as pure functions; CoverLookup does the requests.

// The User-Agent the image search is asked with.
inline constexpr char kCoverUserAgent[] =
    "Mozilla/5.0 (Windows; U; Windows NT 5.1; zh-en; rv:1.9.2) Gecko/20100115 Firefox/3.6";

// The search text from a song's tags: "artist - album"; without an artist only the
// album; without an album the title takes its place ("A - B", "A - T", "B").
QString CoverSearchText(const QString& album, const QString& artist, const QString& title);

// The address of the image search for `searchText` on the service at `endpoint` (the
// `ImageSearchUrl` setting: scheme, host and port, "http://host:port"): its path
// "/images" and the query of the search, the text percent-encoded as UTF-8. Invalid
// when the endpoint is empty or not an http or https address.
QUrl ImageSearchAddress(const QString& endpoint, const QString& searchText);

// The picture addresses of an image search page, in page order: after every occurrence
// of the marker `bottom" src="` (compared in lower case) the text up to and including the
// first ".jpg" (also compared in lower case) that starts within 500 characters after it.
QStringList PictureAddresses(const QString& page);

// Only these are ever requested, also after a redirect.
bool IsWebAddress(const QUrl& address);

}  // namespace sonelle
