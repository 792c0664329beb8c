// The exact bytes of written tags, and the genre table.

#include "tags/genre_names.h"
#include "tags/tag_bytes.h"

#include <gtest/gtest.h>

#include <QtEndian>

using namespace sonelle;

namespace {

// One frame cut out of a tag: its four-character id and what follows the ten-byte frame header.
struct Frame {
    QByteArray id;
    QByteArray payload;
};

// Walks the frames of a tag made by buildId3v2Tag, checking the header on the way.
QList<Frame> framesOf(const QByteArray& tag, int version)
{
    // Version, then a zero revision and zero flags.
    EXPECT_EQ(tag.left(6), QByteArray("ID3") + char(version) + QByteArray(2, '\0'));
    const auto* h = reinterpret_cast<const quint8*>(tag.constData() + 6);
    // The size has seven bits to a byte and leaves out the ten header bytes, in both versions.
    EXPECT_EQ((h[0] << 21) | (h[1] << 14) | (h[2] << 7) | h[3], tag.size() - 10);
    EXPECT_TRUE(tag.endsWith(QByteArray(2, '\0')));
    QList<Frame> frames;
    qsizetype at = 10;
    // A zero byte where an id would start marks the end of the frames.
    while (at + 10 <= tag.size() && tag[at] != '\0') {
        const auto* b = reinterpret_cast<const quint8*>(tag.constData() + at + 4);
        // Version 4 stores frame sizes with seven bits to a byte, version 3 as a plain big-endian
        // number: 00 00 01 4D is 128 + 77 = 205 in the first and 333 in the second.
        const qsizetype size = version == 4 ? (b[0] << 21) | (b[1] << 14) | (b[2] << 7) | b[3]
                                            : qsizetype(qFromBigEndian<quint32>(b));
        EXPECT_EQ(tag.mid(at + 8, 2), QByteArray(2, '\0'));
        frames.append({tag.mid(at, 4), tag.mid(at + 10, size)});
        at += 10 + size;
    }
    // The walk must stop exactly at the two closing zero bytes, which proves that the frame sizes
    // add up.
    EXPECT_EQ(at + 2, tag.size());
    return frames;
}

// A missing frame gives a text no expected payload equals, so the comparison fails and shows why.
QByteArray payloadOf(const QList<Frame>& frames, const char* id)
{
    for (const Frame& frame : frames) {
        if (frame.id == id)
            return frame.payload;
    }
    return "<missing>";
}

// Filled by position: title, artist, album, album artist, year, comment, track, genre, lyrics.
// These nine fields make ten frames, because the album artist goes into both TPE2 and TCOM.
TagFields allFields()
{
    return {"Title", "Artist", "Album", "Band", "2004", "Note", "3/12", "Rock", "Words"};
}

}  // namespace

TEST(TagBytes, AllFieldsEmptyGiveHeaderAndTwoZeroBytes)
{
    // The size of 2 counts just the closing zero bytes.
    EXPECT_EQ(buildId3v2Tag({}, 4), QByteArray::fromHex("49443304000000000002" "0000"));
    EXPECT_EQ(buildId3v2Tag({}, 3), QByteArray::fromHex("49443303000000000002" "0000"));
}

TEST(TagBytes, FrameOrderAndYearFrame)
{
    const QList<QByteArray> v24 = {"TALB", "TPE1", "TPE2", "COMM", "TCOM", "TCON", "TIT2", "TRCK", "USLT", "TDRC"};
    QList<QByteArray> ids;
    for (const Frame& f : framesOf(buildId3v2Tag(allFields(), 4), 4))
        ids << f.id;
    EXPECT_EQ(ids, v24);
    ids.clear();
    for (const Frame& f : framesOf(buildId3v2Tag(allFields(), 3), 3))
        ids << f.id;
    QList<QByteArray> v23 = v24;
    // The versions differ in the year frame alone, and it stays last.
    v23.last() = "TYER";
    EXPECT_EQ(ids, v23);

    // Empty fields write no frame, and the rest keep their order.
    TagFields some;
    some.Title = "T";
    some.Year = "1999";
    ids.clear();
    for (const Frame& f : framesOf(buildId3v2Tag(some, 4), 4))
        ids << f.id;
    EXPECT_EQ(ids, (QList<QByteArray>{"TIT2", "TDRC"}));
}

TEST(TagBytes, TextEncodings)
{
    TagFields fields;
    fields.Title = QStringLiteral("é");
    fields.Artist = QStringLiteral("a😀");  // beyond the basic plane
    fields.AlbumArtist = QStringLiteral("X");
    fields.Track = QStringLiteral("3/12");
    fields.Year = QStringLiteral("2004年");
    fields.Comment = QStringLiteral("one\r\ntwo");
    fields.Lyrics = QStringLiteral("一\r\n二");

    // The first payload byte names the encoding: 00 ISO-8859-1, 01 UTF-16 with a byte order mark,
    // 03 UTF-8.
    const QList<Frame> v24 = framesOf(buildId3v2Tag(fields, 4), 4);
    EXPECT_EQ(payloadOf(v24, "TIT2"), QByteArray::fromHex("03C3A9"));
    EXPECT_EQ(payloadOf(v24, "TPE1"), QByteArray::fromHex("0361F09F9880"));  // one 4-byte sequence
    EXPECT_EQ(payloadOf(v24, "TPE2"), QByteArray::fromHex("0358"));
    EXPECT_EQ(payloadOf(v24, "TCOM"), QByteArray::fromHex("0358"));
    // The literal is split because "\03" would be read as one octal escape; the length is given
    // because the payload starts with a zero byte.
    EXPECT_EQ(payloadOf(v24, "TRCK"), QByteArray("\0" "3/12", 5));
    // Non-ASCII text in TDRC is declared as UTF-8, never as ISO-8859-1.
    EXPECT_EQ(payloadOf(v24, "TDRC"), QByteArray("\x03" "2004") + QStringLiteral("年").toUtf8());
    // Encoding, language, an empty description with its zero byte, then the text: 1 + 3 + 1 + 8 =
    // 13 bytes.
    EXPECT_EQ(payloadOf(v24, "COMM"), QByteArray("\x03" "chi\0one\r\ntwo", 13));
    EXPECT_EQ(payloadOf(v24, "USLT"), QByteArray("\x03" "chi\0", 5) + QStringLiteral("一\r\n二").toUtf8());

    const QList<Frame> v23 = framesOf(buildId3v2Tag(fields, 3), 3);
    EXPECT_EQ(payloadOf(v23, "TIT2"), QByteArray::fromHex("01FFFEE900"));
    // U+1F600 becomes the surrogates D83D DE00, each stored low byte first.
    EXPECT_EQ(payloadOf(v23, "TPE1"), QByteArray::fromHex("01FFFE" "6100" "3DD8" "00DE"));
    EXPECT_EQ(payloadOf(v23, "TRCK"), QByteArray::fromHex("01FFFE" "33002F0031003200"));
    EXPECT_EQ(payloadOf(v23, "TYER"), QByteArray::fromHex("01FFFE" "3200300030003400745E"));
    // Description and text each have their own byte order mark. CR LF becomes a lone LF here,
    // while version 4 keeps both.
    EXPECT_EQ(payloadOf(v23, "COMM"),
              QByteArray::fromHex("01" "636869" "FFFE0000" "FFFE" "6F006E0065000A00740077006F00"));
    EXPECT_EQ(payloadOf(v23, "USLT"), QByteArray::fromHex("01" "636869" "FFFE0000" "FFFE" "004E0A008C4E"));
}

TEST(TagBytes, LargeFrameSizesAreSyncsafeInV24AndPlainInV23)
{
    TagFields fields;
    fields.Comment = QString(200, u'x');  // payload 205 bytes: 0x01 0x4D syncsafe, 0xCD plain
    const QByteArray v24 = buildId3v2Tag(fields, 4);
    // Offset 14 skips the tag header (10) and the frame id (4).
    EXPECT_EQ(v24.mid(14, 4), QByteArray::fromHex("0000014D"));
    const QByteArray v23 = buildId3v2Tag(fields, 3);
    EXPECT_EQ(v23.mid(14, 4), QByteArray::fromHex("0000019A"));  // 1 + 3 + 4 + 2 + 400 = 410
    // The tag's own size stays syncsafe in version 3, although the frame sizes are plain.
    EXPECT_EQ(v23.mid(6, 4), syncsafe(quint32(v23.size() - 10)));
    // The largest value that four groups of seven bits hold; 128 below is the first to carry into
    // the next byte.
    EXPECT_EQ(syncsafe(0x0FFFFFFF), QByteArray::fromHex("7F7F7F7F"));
    EXPECT_EQ(syncsafe(128), QByteArray::fromHex("00000100"));
}

TEST(TagBytes, ApeTagLayout)
{
    TagFields fields;
    fields.Title = QStringLiteral("é");
    fields.Album = QStringLiteral("B");
    fields.Lyrics = QStringLiteral("never written");
    const QByteArray tag = buildApeTag(fields);
    // An item is the value's length in bytes, low byte first, four flag bytes, the key, a zero
    // byte and the UTF-8 value; é counts as 2.
    const QByteArray items = QByteArray::fromHex("01000000" "00000000") + "Album" + '\0' + "B"
                             + QByteArray::fromHex("02000000" "00000000") + "Title" + '\0' + "\xC3\xA9";
    // The stored size covers the items (15 + 16) and the 32-byte footer but not the header: 63.
    // frame() below has it written in.
    ASSERT_EQ(items.size() + 32, 0x3F);
    // Header and footer are alike except for the flags.
    const auto frame = [&](const char* flags) {
        return QByteArray("APETAGEX") + QByteArray::fromHex("D0070000" "3F000000" "02000000") + QByteArray::fromHex(flags)
               + QByteArray(8, '\0');
    };
    EXPECT_EQ(tag, frame("000000A0") + items + frame("00000080"));

    // Item order with every field present.
    const QByteArray full = buildApeTag(allFields());
    qsizetype last = -1;
    for (const char* key : {"Album", "Album Artist", "Artist", "Comment", "Genre", "Title", "Track", "Year"}) {
        // The zero byte keeps "Album" from matching "Album Artist". A missing key gives -1 and
        // fails the check as well.
        const qsizetype at = full.indexOf(QByteArray(key) + '\0');
        EXPECT_GT(at, last) << key;
        last = at;
    }
    // Eight items from nine fields, since lyrics are left out.
    EXPECT_EQ(full.mid(16, 4), QByteArray::fromHex("08000000"));  // item count in the header
    EXPECT_EQ(buildApeTag({}).size(), 64);
}

TEST(GenreNames, TableAsSpelled)
{
    const QStringList& names = GenreNames();
    // Stops the test here on a short table, before the indexes below reach past its end.
    ASSERT_EQ(names.size(), 148);
    EXPECT_EQ(names[0], "Blues");
    EXPECT_EQ(names[17], "Rock");
    // Names are compared letter by letter, so respelling an entry or shifting its index fails
    // here.
    EXPECT_EQ(names[67], "Phychedelic");
    EXPECT_EQ(names[117], "power Ballad");
    EXPECT_EQ(names[147], "Synth Pop");
}
