/*
 * Converts between text and UTF-16 bytes, assembling each unit from single bytes so that the
 * host's byte order plays no part. Both readers share one loop, and fromUtf16WithMark picks
 * between them by the mark.
 */
#include "core/utf16_text.h"

namespace sonelle {

QByteArray toUtf16LeWithBom(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(2 + text.size() * 2);
    bytes.append('\xFF').append('\xFE');
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        bytes.append(char(u & 0xFF)).append(char(u >> 8));
    }
    return bytes;
}

namespace {

// `low` is 0 for little-endian units, 1 for big-endian ones.
QString fromUtf16Units(QByteArrayView bytes, int low)
{
    // The halving drops an odd last byte, so the loop reads whole pairs only.
    const qsizetype units = bytes.size() / 2;
    QString text(units, Qt::Uninitialized);
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    // With low = 1 the bytes 4E 2D give 0x2D | 0x4E00 = 0x4E2D.
    for (qsizetype i = 0; i < units; ++i)
        text[i] = QChar(char16_t(p[2 * i + low] | (p[2 * i + 1 - low] << 8)));
    return text;
}

}  // namespace

QString fromUtf16Le(QByteArrayView bytes)
{
    return fromUtf16Units(bytes, 0);
}

QString fromUtf16Be(QByteArrayView bytes)
{
    return fromUtf16Units(bytes, 1);
}

std::optional<QString> fromUtf16WithMark(QByteArrayView bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return fromUtf16Le(bytes.sliced(2));
    if (bytes.startsWith("\xFE\xFF"))
        return fromUtf16Be(bytes.sliced(2));
    return std::nullopt;
}

}  // namespace sonelle
