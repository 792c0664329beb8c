// Measuring the tags at the start and the end of a file, damaged sizes included.

#include "support/files.h"
#include "support/temp_home.h"
#include "tags/tag_bytes.h"
#include "tags/tag_measure.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QtEndian>

using namespace sonelle;

namespace {

// The size field counts the body alone, so the tag takes size + 10 bytes: id3v2(300) is 310 bytes
// long, 3 for "ID3", 1 for the version, 2 zeros and 4 size bytes before the body.
QByteArray id3v2(quint32 size, char version = 3)
{
    return QByteArray("ID3") + version + QByteArray(2, '\0') + syncsafe(size) + QByteArray(size, 'p');
}

QByteArray id3v1()
{
    return QByteArray("TAG").leftJustified(128, 'v');
}

// An APEv2 tag claiming `size` (items + footer) with `items` item bytes.
QByteArray apeFrame(quint32 size, quint32 flags)
{
    QByteArray frame("APETAGEX");
    // The bytes not set below stay zero, the item count at offset 16 among them, even when item
    // bytes follow. The expected spans therefore rest on the size and the flags.
    frame.resize(32, '\0');
    qToLittleEndian<quint32>(2000, frame.data() + 8);
    qToLittleEndian<quint32>(size, frame.data() + 12);
    qToLittleEndian<quint32>(flags, frame.data() + 20);
    return frame;
}

QByteArray ape(int items, bool withHeader, quint32 claimedSize = 0)
{
    // The size covers items and footer but not the header: ape(40, true) claims 72 and takes 104
    // bytes. A claimedSize of 0 means the true size, so a claim of zero cannot be built here.
    const quint32 size = claimedSize ? claimedSize : quint32(items + 32);
    // Bit 31 says the tag has a header, bit 29 marks the frame that is the header. The footer sets
    // bit 31 even when withHeader is false, so it then promises a header that is not there.
    return (withHeader ? apeFrame(size, 0xA0000000) : QByteArray()) + QByteArray(items, 'i')
           + apeFrame(size, 0x80000000);
}

// A single repeated byte that occurs in none of the tag marks, so the audio itself can never look
// like a tag.
const QByteArray kAudio = QByteArray(1000, '\xFF');

struct MeasureCase {
    // Becomes part of the test name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    QByteArray bytes;
    qint64 leading;
    qint64 id3v1;
    qint64 ape;
};

class TagMeasure : public ::testing::TestWithParam<MeasureCase> {};

}  // namespace

TEST_P(TagMeasure, Spans)
{
    const MeasureCase& c = GetParam();
    // QBuffer takes a pointer to a byte array it may change, and the parameter is const, hence the
    // copy.
    QByteArray bytes = c.bytes;
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    const TagSpans spans = MeasureTags(buffer);
    EXPECT_EQ(spans.fileBytes, bytes.size());
    EXPECT_EQ(spans.leading, c.leading);
    EXPECT_EQ(spans.id3v1, c.id3v1);
    EXPECT_EQ(spans.ape, c.ape);
}

// In Id3v2IntoTrailingTags the claim ends at 10 + 1100 = 1110, inside the 1114-byte file but past
// the audio's end at 1010. It is refused although it fits the file, and the 104 APE bytes still
// count.
INSTANTIATE_TEST_SUITE_P(
    Files, TagMeasure,
    ::testing::Values(
        MeasureCase{"NoTags", kAudio, 0, 0, 0},
        MeasureCase{"Empty", QByteArray(), 0, 0, 0},
        MeasureCase{"Id3v2", id3v2(300) + kAudio, 310, 0, 0},
        MeasureCase{"Id3v2LargeSyncsafe", id3v2(200000) + kAudio, 200010, 0, 0},
        // A v2.4 footer (10 bytes "3DI...") is not counted.
        MeasureCase{"Id3v24Footer", id3v2(50, 4) + QByteArray("3DI").leftJustified(10, '\0') + kAudio, 60, 0, 0},
        MeasureCase{"Id3v1", kAudio + id3v1(), 0, 128, 0},
        MeasureCase{"LowerCaseTagIsNoId3v1", kAudio + QByteArray("tag").leftJustified(128, 'v'), 0, 0, 0},
        MeasureCase{"ApeWithHeaderThenId3v1", kAudio + ape(40, true) + id3v1(), 0, 128, 104},
        MeasureCase{"ApeWithHeader", id3v2(20) + kAudio + ape(0, true), 30, 0, 64},
        MeasureCase{"ApeWithoutHeaderStays", kAudio + ape(40, false), 0, 0, 0},
        MeasureCase{"AllThree", id3v2(20) + kAudio + ape(10, true) + id3v1(), 30, 128, 74},
        // Damaged sizes: never counted, so no audio byte is cut away.
        MeasureCase{"Id3v2BeyondFile", id3v2(0).left(6) + syncsafe(10 * 1024 * 1024 + 990) + kAudio, 0, 0, 0},
        MeasureCase{"Id3v2IntoTrailingTags", id3v2(0).left(6) + syncsafe(1000 + 100) + kAudio + ape(40, true), 0, 0, 104},
        MeasureCase{"ApeBeyondFile", kAudio + ape(40, true, 0x7FFFFFF0), 0, 0, 0},
        MeasureCase{"ApeSizeBelowFooter", kAudio + ape(0, true, 8), 0, 0, 0},
        MeasureCase{"Tiny", QByteArray("ID3"), 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TagMeasureFile, PathFunctions)
{
    sonelle::testing::TempHome home;
    const QString path = home.file("a.mp3");
    ASSERT_TRUE(sonelle::testing::writeBytes(path, id3v2(20) + kAudio + ape(10, true) + id3v1()));
    EXPECT_EQ(LeadingTagLength(path), 30);
    const TrailingTags trailing = TrailingTagLength(path);
    EXPECT_EQ(trailing.id3v1Bytes, 128);
    EXPECT_EQ(trailing.apeBytes, 74);
    // A missing file measures as 0, the same as a file without tags, so the length alone cannot
    // tell the two apart.
    EXPECT_EQ(LeadingTagLength(home.file("missing.mp3")), 0);
    EXPECT_EQ(TrailingTagLength(home.file("missing.mp3")).apeBytes, 0);
}
