/*
 * Turns the text fields of a song into complete ID3v2 and APEv2 tags in memory, without touching a
 * file. Two tables pair the fields with their frame ids or item keys, and each builder walks its
 * table, skips empty fields and collects the body first, because the size in front of it must be
 * known. The ID3v2 side picks payload encoding and size format by version. The resulting lengths
 * are what MeasureTags later computes when a save replaces these tags.
 */
#include "tags/tag_bytes.h"

#include <QtEndian>

#include <utility>

namespace sonelle {
namespace {

enum class FrameKind { Text, AsciiText, Note };  // Note: COMM and USLT

struct FrameSpec {
    const char* id3v24;
    const char* id3v23;
    FrameKind kind;
    QString TagFields::*field;
};

// Table order is the order of the frames in the tag. AlbumArtist stands here twice, so one field
// gives both TPE2 and TCOM; ReadTagFields takes it back from the composer.
constexpr FrameSpec kFrames[] = {
    {"TALB", "TALB", FrameKind::Text, &TagFields::Album},
    {"TPE1", "TPE1", FrameKind::Text, &TagFields::Artist},
    {"TPE2", "TPE2", FrameKind::Text, &TagFields::AlbumArtist},
    {"COMM", "COMM", FrameKind::Note, &TagFields::Comment},
    {"TCOM", "TCOM", FrameKind::Text, &TagFields::AlbumArtist},
    {"TCON", "TCON", FrameKind::Text, &TagFields::Genre},
    {"TIT2", "TIT2", FrameKind::Text, &TagFields::Title},
    {"TRCK", "TRCK", FrameKind::AsciiText, &TagFields::Track},
    {"USLT", "USLT", FrameKind::Note, &TagFields::Lyrics},
    {"TDRC", "TYER", FrameKind::AsciiText, &TagFields::Year},
};

constexpr std::pair<const char*, QString TagFields::*> kApeItems[] = {
    {"Album", &TagFields::Album},     {"Album Artist", &TagFields::AlbumArtist},
    {"Artist", &TagFields::Artist},   {"Comment", &TagFields::Comment},
    {"Genre", &TagFields::Genre},     {"Title", &TagFields::Title},
    {"Track", &TagFields::Track},     {"Year", &TagFields::Year},
};

constexpr char kEncodingLatin1 = 0x00;
constexpr char kEncodingUtf16Bom = 0x01;
constexpr char kEncodingUtf8 = 0x03;
constexpr char kLanguage[] = "chi";
constexpr quint32 kApeVersion = 2000;
constexpr quint32 kApeHasHeader = 0x80000000u;
constexpr quint32 kApeIsHeader = 0x20000000u;

QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray littleEndian32(quint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray utf16LeWithBom(const QString& text)
{
    QByteArray bytes("\xFF\xFE", 2);
    // Low byte first whatever the host's byte order; a character beyond U+FFFF passes as its two
    // surrogate units. "A" gives FF FE 41 00.
    for (const QChar unit : text) {
        bytes.append(static_cast<char>(unit.unicode() & 0xFF));
        bytes.append(static_cast<char>(unit.unicode() >> 8));
    }
    return bytes;
}

bool isAscii(const QString& text)
{
    for (const QChar unit : text) {
        if (unit.unicode() >= 0x80)
            return false;
    }
    return true;
}

QByteArray id3v24Payload(FrameKind kind, const QString& text)
{
    switch (kind) {
    case FrameKind::Text:
        return kEncodingUtf8 + text.toUtf8();
    case FrameKind::AsciiText:
        // Digits and "/" are the same bytes in ISO-8859-1 and UTF-8; anything else is
        // declared as UTF-8 so that readers do not show it garbled.
        return (isAscii(text) ? kEncodingLatin1 : kEncodingUtf8) + text.toUtf8();
    case FrameKind::Note:
        return kEncodingUtf8 + QByteArray(kLanguage) + '\0' + text.toUtf8();
    }
    return {};
}

QByteArray id3v23Payload(FrameKind kind, const QString& text)
{
    if (kind != FrameKind::Note)
        return kEncodingUtf16Bom + utf16LeWithBom(text);
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The descriptor is a single zero unit behind its own byte order mark, and the text needs a
    // mark again. For "A" the payload is 01, "chi", FF FE 00 00, FF FE 41 00.
    return kEncodingUtf16Bom + QByteArray(kLanguage) + utf16LeWithBom(QString(QChar(0)))
           + utf16LeWithBom(lines);
}

}  // namespace

QByteArray syncsafe(quint32 value)
{
    QByteArray bytes(4, '\0');
    // Filled from the last byte backwards: 300 is 2 x 128 + 44 and becomes 00 00 02 2C.
    for (int i = 3; i >= 0; --i) {
        bytes[i] = static_cast<char>(value & 0x7F);
        value >>= 7;
    }
    return bytes;
}

QByteArray buildId3v2Tag(const TagFields& fields, int version)
{
    const bool v24 = version == 4;
    QByteArray frames;
    for (const FrameSpec& frame : kFrames) {
        const QString& text = fields.*frame.field;
        if (text.isEmpty())
            continue;
        const QByteArray payload = v24 ? id3v24Payload(frame.kind, text) : id3v23Payload(frame.kind, text);
        const quint32 size = static_cast<quint32>(payload.size());
        frames += v24 ? frame.id3v24 : frame.id3v23;
        // The two formats agree only below 128: a payload of 128 bytes is 00 00 01 00 in v2.4 but
        // 00 00 00 80 in v2.3.
        frames += v24 ? syncsafe(size) : bigEndian32(size);
        frames += QByteArray(2, '\0');
        frames += payload;
    }
    frames += QByteArray(2, '\0');

    QByteArray tag("ID3");
    tag += static_cast<char>(v24 ? 4 : 3);
    tag += QByteArray(2, '\0');  // revision, flags
    // The 10 header bytes are not counted. A v2.4 tag with only the title "Hi" has a 3-byte
    // payload, a 13-byte frame and 2 closing zeros: size 15, 25 bytes in all.
    tag += syncsafe(static_cast<quint32>(frames.size()));
    return tag + frames;
}

QByteArray buildApeTag(const TagFields& fields)
{
    QByteArray items;
    quint32 count = 0;
    for (const auto& [key, field] : kApeItems) {
        const QString& text = fields.*field;
        if (text.isEmpty())
            continue;
        const QByteArray value = text.toUtf8();
        items += littleEndian32(static_cast<quint32>(value.size()));
        items += littleEndian32(0);
        items += key;
        items += '\0';
        items += value;
        ++count;
    }
    // Counts the items and one 32-byte frame, the footer. The title "Hi" alone makes an item of 4
    // + 4 + 5 + 1 + 2 = 16 bytes, so size is 48 and the whole tag 80.
    const quint32 size = static_cast<quint32>(items.size()) + 32;
    const auto frame = [&](quint32 flags) {
        return QByteArray("APETAGEX") + littleEndian32(kApeVersion) + littleEndian32(size)
               + littleEndian32(count) + littleEndian32(flags) + QByteArray(8, '\0');
    };
    // Header and footer differ only in the header flag. MeasureTags counts an APEv2 tag only when
    // it finds both, so without the header a later save would leave this tag in the file.
    return frame(kApeHasHeader | kApeIsHeader) + items + frame(kApeHasHeader);
}

}  // namespace sonelle
