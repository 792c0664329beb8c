/*
 * Builds the request for a web image search and picks picture addresses out of the page that comes
 * back. The tags are joined into a search text, the text becomes an address, and the reply is
 * scanned for markers; the http/https check guards the endpoint here and is open to callers for
 * other addresses.
 */
#include "cover/web_picture.h"

#include <QChar>

namespace sonelle {

namespace {

constexpr QStringView kMarker = u"bottom\" src=\"";
constexpr QStringView kJpg = u".jpg";
constexpr qsizetype kJpgReach = 500;  // characters after the marker a ".jpg" may start at

// Whether `text` holds `lower` at `at`, each character compared in lower case.
bool lowerMatchAt(QStringView text, qsizetype at, QStringView lower)
{
    if (at < 0 || at + lower.size() > text.size())
        return false;
    for (qsizetype i = 0; i < lower.size(); ++i) {
        if (text[at + i].toLower() != lower[i])
            return false;
    }
    return true;
}

}  // namespace

QString CoverSearchText(const QString& album, const QString& artist, const QString& title)
{
    const QString rest = album.isEmpty() ? title : album;
    return artist.isEmpty() ? rest : artist + QStringLiteral(" - ") + rest;
}

bool IsWebAddress(const QUrl& address)
{
    const QString scheme = address.scheme().toLower();
    return address.isValid() && !address.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QUrl ImageSearchAddress(const QString& endpoint, const QString& searchText)
{
    QUrl base(endpoint.trimmed(), QUrl::StrictMode);
    if (!IsWebAddress(base))
        return {};
    QString path = base.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    base.setPath(path + QStringLiteral("/images"));
    // Encoding turns an & in a title into %26, so tag text cannot end its parameter or add
    // another.
    const QByteArray query = "hl=zh-TW&gbv=2&tbs=isch:1&q=" + QUrl::toPercentEncoding(searchText)
                             + "&aq=f&aqi=&oq=&gs_rfai=&start=0";
    base.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    base.setFragment({});
    return base;
}

QStringList PictureAddresses(const QString& page)
{
    QStringList addresses;
    const QStringView text(page);
    // After a hit the scan moves on by one character, not past the address, so a marker lying
    // within those 500 characters is found as well.
    for (qsizetype at = 0; at + kMarker.size() <= text.size(); ++at) {
        if (!lowerMatchAt(text, at, kMarker))
            continue;
        const qsizetype start = at + kMarker.size();
        // Offsets 0 to 500 are tried. The match ignores case, but the slice is cut from page and
        // keeps its original spelling.
        for (qsizetype jpg = start; jpg <= start + kJpgReach && jpg + kJpg.size() <= text.size(); ++jpg) {
            if (lowerMatchAt(text, jpg, kJpg)) {
                addresses << page.mid(start, jpg + kJpg.size() - start);
                break;
            }
        }
    }
    return addresses;
}

}  // namespace sonelle
