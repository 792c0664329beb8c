// The APIC reader: the byte rules of the embedded-picture step, and that no tag, however
// damaged, makes it read outside the block it was given.

#include "cover_fixtures.h"

#include "cover/embedded_picture.h"

#include <gtest/gtest.h>

#include <QColor>

#include <memory>
#include <random>

using namespace sonelle;
using namespace sonelle::testing;

namespace {

const QByteArray kPicture = jpegOf(Qt::red, 16, 16);

// What a case expects of the reader.
enum class Expect { NotFound, Picture, Empty, StartsWithZero };

struct ApicCase {
    const char* name;
    QByteArray block;
    Expect expect;
};

QByteArray withByte(QByteArray bytes, int at, char value)
{
    bytes[at] = value;
    return bytes;
}

// The frame size field of the only frame of an id3Tag() block starts at 14.
QByteArray withFrameSize(QByteArray bytes, quint32 size)
{
    for (int i = 0; i < 4; ++i)
        bytes[14 + i] = char(size >> (24 - 8 * i));
    return bytes;
}

std::vector<ApicCase> cases()
{
    const QByteArray v23 = id3Tag(3, "APIC", apicPayload(kPicture));
    const QByteArray cutBody = v23.left(10) + QByteArray("APIC\0\0", 6);  // size field cut
    return {
        {"v2.3 JPEG", v23, Expect::Picture},
        {"v2.4 JPEG", id3Tag(4, "APIC", apicPayload(kPicture)), Expect::Picture},
        {"v2.2 header bytes", withByte(v23, 3, 2), Expect::Picture},
        {"major version 5", withByte(v23, 3, 5), Expect::NotFound},
        {"not an ID3 block", withByte(v23, 0, 'X'), Expect::NotFound},
        {"zero tag size", withByte(withByte(withByte(withByte(v23, 6, 0), 7, 0), 8, 0), 9, 0), Expect::NotFound},
        {"no APIC frame", id3Tag(3, "TIT2", QByteArray("\0Title", 6)), Expect::NotFound},
        {"zero frame size", withFrameSize(v23, 0), Expect::NotFound},
        {"UTF-16 description", id3Tag(3, "APIC", apicPayload(kPicture, true)), Expect::StartsWithZero},
        {"frame size of 2 GB", withFrameSize(v23, 0x7FFFFFFF), Expect::Picture},
        {"top bit of the frame size set", withFrameSize(v23, 0x80000000u | quint32(apicPayload(kPicture).size())),
         Expect::Picture},
        {"size field cut off", cutBody, Expect::Empty},
        {"MIME type without end", id3Tag(3, "APIC", QByteArray("\0image/jpeg", 11), 0), Expect::Empty},
        {"description without end", id3Tag(3, "APIC", QByteArray("\0image/jpeg\0\3cover", 18), 0), Expect::Empty},
        {"frame smaller than its header fields", withFrameSize(v23, 4), Expect::Empty},
        {"tag size past the block", withByte(v23, 6, 0x7F), Expect::Picture},
        {"header only", v23.left(10), Expect::NotFound},
        {"shorter than a header", v23.left(7), Expect::NotFound},
    };
}

class ApicTable : public ::testing::TestWithParam<ApicCase> {};

TEST_P(ApicTable, ReadsThePictureByTheByteRules)
{
    const ApicCase& c = GetParam();
    const EmbeddedPicture found = FindEmbeddedPicture(c.block);
    EXPECT_EQ(found.found, c.expect != Expect::NotFound);
    switch (c.expect) {
    case Expect::NotFound:
    case Expect::Empty:
        EXPECT_TRUE(found.data.isEmpty());
        break;
    case Expect::Picture:
        // A size reaching past the frame takes the padding after it too, which a JPEG
        // decoder ignores.
        EXPECT_TRUE(found.data.startsWith(kPicture)) << found.data.size();
        break;
    case Expect::StartsWithZero:
        ASSERT_FALSE(found.data.isEmpty());
        EXPECT_EQ(found.data[0], '\0');
        EXPECT_EQ(found.data.sliced(1), QByteArrayView(kPicture));
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Tags, ApicTable, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<ApicCase>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// The block in a heap allocation of exactly its size, so that AddressSanitizer stops any
// read past its end; the data found must lie inside it.
void readExactly(const QByteArray& bytes)
{
    const auto size = std::size_t(bytes.size());
    std::unique_ptr<char[]> exact(new char[size ? size : 1]);
    std::copy(bytes.begin(), bytes.end(), exact.get());
    const QByteArrayView block(exact.get(), qsizetype(size));
    const EmbeddedPicture found = FindEmbeddedPicture(block);
    if (found.data.isEmpty())
        return;
    ASSERT_GE(found.data.data(), block.data());
    ASSERT_LE(found.data.data() + found.data.size(), block.data() + block.size());
}

TEST(ApicReader, EveryTruncationStaysInsideTheBlock)
{
    for (const QByteArray& tag : {id3Tag(3, "APIC", apicPayload(kPicture)), id3Tag(4, "APIC", apicPayload(kPicture, true))}) {
        for (qsizetype length = 0; length <= tag.size(); ++length)
            readExactly(tag.left(length));
    }
}

TEST(ApicReader, DamagedSizesAndFieldsStayInsideTheBlock)
{
    const QByteArray tag = id3Tag(3, "APIC", apicPayload(QByteArray(40, 'p')), 0);
    const quint32 sizes[] = {0, 1, 5, 6, 7, 20, 40, 60, 0x7F, 0x80, 0xFFFF, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
    for (quint32 size : sizes) {
        for (qsizetype length = 14; length <= tag.size(); ++length)
            readExactly(withFrameSize(tag, size).left(length));
    }
    // Random damage to the header, the frame header and the fields after it.
    std::mt19937 random(19);
    for (int round = 0; round < 20000; ++round) {
        QByteArray damaged = tag;
        const int changes = 1 + int(random() % 4);
        for (int i = 0; i < changes; ++i)
            damaged[int(random() % 40)] = char(random() % 256);
        readExactly(damaged.left(qsizetype(random() % (damaged.size() + 1))));
    }
}

}  // namespace
