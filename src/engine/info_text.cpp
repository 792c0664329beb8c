/*
 * Turns file sizes, stream headers and WMA tags into short info lines. For a stream, the raw tag
 * block is cut and decoded by TagBlockText, split into lines and matched against known keys; the
 * resulting struct then goes to the matching text function, where header values win over the
 * stream's own figures. Nothing is kept between calls.
 */
#include "engine/info_text.h"

#include "core/text_codec.h"

#include <QStringList>

#include <cmath>

namespace sonelle::engine {

namespace {

// Non-empty trimmed lines of a text whose lines end with CR LF.
QStringList trimmedLines(const QString& text)
{
    QStringList lines;
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    return lines;
}

// The value of `line` when its lower-cased start is `key`.
bool takeValue(const QString& line, const QString& key, QString& value)
{
    // The key must be given in lower case; the value is cut from the original line, so its own
    // capitals survive.
    if (!line.toLower().startsWith(key))
        return false;
    value = line.mid(key.size());
    return true;
}

}  // namespace

QString BitRateText(std::int64_t fileBytes, double lengthSeconds)
{
    // Written as a negated test so that a NaN length is refused along with zero and negative ones.
    if (!(lengthSeconds > 0) || fileBytes <= 0)
        return {};
    // One kbps is 125 bytes a second: 4,000,000 bytes over 200 s give 4,000,000 / 25,000 = 160.
    const double kbps = std::nearbyint(double(fileBytes) / (lengthSeconds * 125.0));
    if (kbps == 0)
        return {};
    return QString::number(qint64(kbps)) + QStringLiteral(" kbps");
}

QString FileInfoText(const QString& formatName, const QString& channelText, int sampleRate,
                     const QString& bitRate)
{
    QString text = QStringLiteral("%ty | %cl | %kh | %br");
    text.replace(QStringLiteral("%ty"), formatName);
    text.replace(QStringLiteral("%cl"), channelText);
    text.replace(QStringLiteral("%kh"), QString::number(sampleRate) + QStringLiteral(" Hz"));
    text.replace(QStringLiteral("%br"), bitRate);
    return text;
}

QString TagBlockText(const QByteArray& block)
{
    // A single zero byte separates entries and stays in the text for the parsers to split at;
    // without a double zero the whole block is used.
    const qsizetype end = block.indexOf(QByteArrayView("\0\0", 2));
    return FromUtf8(end < 0 ? QByteArrayView(block) : QByteArrayView(block).first(end));
}

StreamHeaders ParseStreamHeaders(const QByteArray& block)
{
    QString text = TagBlockText(block);
    text.replace(QChar(u'\0'), QStringLiteral("\r\n"));
    // Cuts parameters off a value: "audio/mpeg;charset=utf-8" leaves "audio/mpeg" as the content
    // type and the rest as a line that no key matches.
    text.replace(QChar(u';'), QStringLiteral("\r\n"));
    // Done before the keys are matched, so "icy-br: 128" gives "128" without a leading space.
    text.replace(QStringLiteral(": "), QStringLiteral(":"));
    text.remove(QStringLiteral("ice-audio-info:"), Qt::CaseInsensitive);

    StreamHeaders headers;
    for (const QString& line : trimmedLines(text)) {
        // The chain stops at the first key that fits, so a line fills at most one field, and a
        // line with no known key changes nothing.
        takeValue(line, QStringLiteral("content-type:"), headers.contentType)
            || takeValue(line, QStringLiteral("ice-samplerate:"), headers.sampleRate)
            || takeValue(line, QStringLiteral("icy-br:"), headers.bitRate)
            || takeValue(line, QStringLiteral("channels:"), headers.channels)
            || takeValue(line, QStringLiteral("icy-name:"), headers.stationName);
    }
    return headers;
}

QString StreamInfoText(const StreamHeaders& headers, const QString& channelText, int sampleRate)
{
    // The stream's own text stands unless the headers give a channel count; a count of "6" becomes
    // "6 聲道".
    QString channels = channelText;
    if (headers.channels == u"1")
        channels = QStringLiteral("單聲道");
    else if (headers.channels == u"2")
        channels = QStringLiteral("立體聲");
    else if (!headers.channels.isEmpty())
        channels = headers.channels + QStringLiteral(" 聲道");

    // Matches endings such as "application/ogg"; for these the bit rate text goes in as sent, for
    // others "128" becomes "128kbps".
    const bool ogg = headers.contentType.right(3).toLower() == u"ogg";
    const QString bitRate = ogg ? headers.bitRate : headers.bitRate + QStringLiteral("kbps");
    const QString rate = headers.sampleRate.isEmpty() ? QString::number(sampleRate) : headers.sampleRate;

    QString text = QStringLiteral("%cl | %kh | %br");
    text.replace(QStringLiteral("%cl"), channels);
    text.replace(QStringLiteral("%kh"), rate + QStringLiteral(" Hz"));
    text.replace(QStringLiteral("%br"), bitRate);
    return text;
}

WmaTags ParseWmaTags(const QByteArray& block)
{
    QString text = TagBlockText(block);
    text.replace(QChar(u'\0'), QStringLiteral("\r\n"));
    WmaTags tags;
    for (const QString& line : trimmedLines(text)) {
        takeValue(line, QStringLiteral("bitrate="), tags.bitRate)
            || takeValue(line, QStringLiteral("wmfsdkversion="), tags.encoderVersion);
    }
    return tags;
}

QString WmaInfoText(const WmaTags& tags, const QString& channelText, int sampleRate)
{
    double kbps = std::nearbyint(tags.bitRate.trimmed().toDouble() / 1000.0);
    // A server's text: "nan", "1e308" and the like count as no bit rate, never reaching
    // the integer conversion (undefined for values it cannot hold).
    if (!(std::abs(kbps) <= 2147483647.0))
        kbps = 0;
    QString text = QStringLiteral("%cl %kh %br");
    text.replace(QStringLiteral("%cl"), channelText);
    text.replace(QStringLiteral("%kh"), QString::number(sampleRate) + QStringLiteral("Hz"));
    text.replace(QStringLiteral("%br"), QString::number(qint64(kbps)) + QStringLiteral(" kbps"));
    return text;
}

}  // namespace sonelle::engine
