/*
 * Builds the one-line titles of local files and streams, and reads the stream metadata they come
 * from. Both title builders start from a template with percent placeholders and pass it through
 * one helper, which either fills a placeholder or cuts it out together with its punctuation. The
 * Ogg parser yields the field set that the stream title builder takes, while the ICY parser gives
 * a finished title.
 */
#include "tags/title_text.h"

#include "core/app_title.h"
#include "core/text_codec.h"

#include <QStringList>

namespace sonelle {
namespace {

// Changes `text` in place and returns it, so a caller can return the last step directly.
// `removeWhenEmpty` must match the template as it reads at that moment, or the placeholder stays
// in the title.
QString& fill(QString& text, const QString& placeholder, const QString& value, const QString& removeWhenEmpty)
{
    if (value.isEmpty())
        return text.remove(removeWhenEmpty);
    return text.replace(placeholder, value);
}

}  // namespace

QString FileDisplayTitle(const FileTitleFields& fields)
{
    QString text = QStringLiteral("%ar [%al (%yr)] - %tn.%ti");
    fill(text, QStringLiteral("%tn"), fields.Track, QStringLiteral(" - %tn."));
    fill(text, QStringLiteral("%ar"), fields.Artist, QStringLiteral("%ar "));
    // The second removal serves a missing artist: cutting "%ar " also took the space before the
    // bracket, so the first pattern no longer matches. Artist A, album B, track 3, title T and no
    // year give "A [B] - 3.T".
    if (fields.Album.isEmpty())
        text.remove(QStringLiteral(" [%al (%yr)]")).remove(QStringLiteral("[%al (%yr)]"));
    else
        text.replace(QStringLiteral("%al"), fields.Album);
    fill(text, QStringLiteral("%yr"), fields.Year, QStringLiteral(" (%yr)"));
    return text.replace(QStringLiteral("%ti"), fields.Title);
}

std::optional<StreamComments> ParseOggComments(const QByteArray& block)
{
    // The length is explicit because a plain C string would end at its first NUL. Single NULs stay
    // in as separators for the split below.
    const qsizetype end = block.indexOf(QByteArrayView("\0\0", 2));
    const QByteArray bytes = end < 0 ? block : block.left(end);
    QString text = FromUtf8(bytes);
    if (text.isEmpty() || text == QChar(0))
        return std::nullopt;
    text.replace(QStringLiteral("album artist"), QStringLiteral("albumist"), Qt::CaseInsensitive);

    static const struct {
        const char* key;
        QString StreamComments::*field;
    } kKeys[] = {
        {"album=", &StreamComments::Album},   {"albumist=", &StreamComments::AlbumArtist},
        {"artist=", &StreamComments::Artist}, {"title=", &StreamComments::Title},
        {"date=", &StreamComments::Year},     {"tracknumber=", &StreamComments::Track},
    };
    StreamComments comments;
    for (const QString& entry : text.split(QChar(0))) {
        for (const QString& line : entry.split(QStringLiteral("\r\n"))) {
            const QString comment = line.trimmed();
            // The "=" in the keys keeps "album=" from matching an "albumist=" comment, so the
            // order of the table does not matter.
            for (const auto& [key, field] : kKeys) {
                const QLatin1String name(key);
                if (comment.startsWith(name, Qt::CaseInsensitive)) {
                    comments.*field = comment.mid(name.size());
                    break;
                }
            }
        }
    }
    return comments;
}

QString StreamDisplayTitle(const StreamComments& comments)
{
    QString text = QStringLiteral("%ar [%al (%yr)] %tn. %ti");
    const QString& artist = comments.AlbumArtist.isEmpty() ? comments.Artist : comments.AlbumArtist;
    fill(text, QStringLiteral("%ar"), artist, QStringLiteral("%ar "));
    // The year stands inside the album's brackets, so it goes with them and is filled only in the
    // other branch.
    if (comments.Album.isEmpty()) {
        text.remove(QStringLiteral("[%al (%yr)]"));
    } else {
        text.replace(QStringLiteral("%al"), comments.Album);
        fill(text, QStringLiteral("%yr"), comments.Year, QStringLiteral(" (%yr)"));
    }
    fill(text, QStringLiteral("%tn"), comments.Track, QStringLiteral(" %tn."));
    return fill(text, QStringLiteral("%ti"), comments.Title, QStringLiteral(" %ti"));
}

std::optional<QString> ParseStreamTitle(const QString& metaText)
{
    static const QLatin1String kKey("streamtitle='");
    if (!metaText.startsWith(kKey, Qt::CaseInsensitive))
        return std::nullopt;
    const QString rest = metaText.mid(kKey.size());
    const qsizetype closed = rest.indexOf(QStringLiteral("';"));
    // "StreamTitle='A;B';StreamUrl='';" gives "A;B", since a semicolon alone does not close the
    // title.
    if (closed >= 0)
        return rest.left(closed);
    const qsizetype semicolon = rest.indexOf(u';');
    // A ";" at index 0 would ask for left(-1), which in Qt returns the whole string; the clamp
    // gives an empty title instead.
    if (semicolon >= 0)
        return rest.left(std::max<qsizetype>(semicolon - 1, 0));
    return rest.endsWith(u'\'') ? rest.chopped(1) : rest;
}

QString TrayTip(const QString& currentTitle)
{
    return QString::fromUtf8(kAppTitle) + QStringLiteral("\r\n") + currentTitle;
}

}  // namespace sonelle
