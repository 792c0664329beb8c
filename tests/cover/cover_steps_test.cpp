// The local steps of the cover lookup (embedded picture, folder pictures) on files the
// tests make, and the pure pieces of the web step.

#include "cover_fixtures.h"

#include "audio/library.h"
#include "cover/find_cover_art.h"
#include "cover/folder_picture.h"
#include "cover/picture_decode.h"
#include "cover/web_picture.h"
#include "support/audio_fixtures.h"
#include "support/files.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QUrlQuery>

using namespace sonelle;
using namespace sonelle::testing;

namespace {

// A short MP3 with `tag` in front of it, played through the audio library: the block it
// reports for tag kind 1 is what the lookup gets.
QByteArray id3BlockThroughLibrary(const QString& path, const QByteArray& tag)
{
    // The audio is encoded to a neighbouring file first, so that the song itself can be written as
    // the tag bytes followed directly by the audio bytes.
    const QString plain = path + QStringLiteral(".plain.mp3");
    // The option id3v2_version 0 keeps the encoder from writing an ID3v2 tag of its own. Otherwise
    // a second tag would follow the one under test.
    if (!makeAudio(plain, QStringLiteral("sine=frequency=440:duration=1"), {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"),
                                                                             QStringLiteral("-id3v2_version"), QStringLiteral("0")}))
        return {};
    if (!writeBytes(path, tag + readBytes(plain)))
        return {};
    audio::LibraryOptions options;
    options.output = "null";
    options.manualClock = true;
    options.useEnvironment = false;
    audio::Library library(options);
    const audio::Handle stream = library.streamCreateFile(path.toStdString());
    const auto block = library.channelGetTags(stream, audio::TagKind::Id3v2);
    library.streamFree(stream);
    // QByteArray(data, size) copies the bytes, so the result outlives the library, which is
    // destroyed on return. A stream without such a tag gives an empty array, just like a failed
    // file step above, so callers have to check for "ID3" before using the block.
    return block ? QByteArray(block->data(), qsizetype(block->size())) : QByteArray();
}

// The two colours tell the steps apart: red is the picture in the tag, blue the one in the folder.
// A blue centre would mean that the folder had been searched although the tag had a picture.
TEST(FindCoverArt, AnEmbeddedJpegIsShownAndTheFolderIsNotLookedAt)
{
    TempHome home;
    ASSERT_TRUE(writeJpeg(home.file(QStringLiteral("cover.jpg")), Qt::blue));
    const QByteArray block =
        id3BlockThroughLibrary(home.file(QStringLiteral("song.mp3")), id3Tag(3, "APIC", apicPayload(jpegOf(Qt::red))));
    // An empty block would send the lookup on to the folder, so a failed setup has to stop the
    // test here.
    ASSERT_TRUE(block.startsWith("ID3"));

    const CoverArt art = FindCoverArt(block, home.path(), QStringLiteral("Album"), QStringLiteral("Artist"), QSize(170, 170));
    EXPECT_EQ(art.source, CoverSource::Embedded);
    ASSERT_TRUE(art.hasPicture());
    EXPECT_EQ(art.picture.size(), QSize(170, 170));
    EXPECT_TRUE(nearColour(centreColour(art.picture), Qt::red)) << centreColour(art.picture).name().toStdString();
    EXPECT_TRUE(art.file.isEmpty());
}

// Finding a picture frame settles the source even when its data cannot be decoded. The result is
// therefore Embedded without a picture, and the valid cover.jpg next to the song is not used as a
// fallback.
TEST(FindCoverArt, AUtf16DescriptionGivesNoPictureAndNoFolderSearch)
{
    TempHome home;
    ASSERT_TRUE(writeJpeg(home.file(QStringLiteral("cover.jpg")), Qt::blue));
    const QByteArray block = id3BlockThroughLibrary(home.file(QStringLiteral("song.mp3")),
                                                    id3Tag(3, "APIC", apicPayload(jpegOf(Qt::red), true)));
    ASSERT_TRUE(block.startsWith("ID3"));

    const CoverArt art = FindCoverArt(block, home.path(), {}, {});
    EXPECT_EQ(art.source, CoverSource::Embedded);
    EXPECT_FALSE(art.hasPicture());
    EXPECT_TRUE(art.file.isEmpty());
}

// One folder to build and the file that has to win. The name becomes part of the generated test
// name, so it must be unique and made of letters, digits or underscores.
struct FolderCase {
    const char* name;
    QStringList files;
    QString album;
    QString artist;
    QString expected;  // empty: none
};

class FolderPictures : public ::testing::TestWithParam<FolderCase> {};

TEST_P(FolderPictures, PickTheFileOfTheLookupOrder)
{
    const FolderCase& c = GetParam();
    TempHome home;
    for (const QString& name : c.files)
        ASSERT_TRUE(writeJpeg(home.file(name), Qt::green));
    const QString found = FindFolderPicture(home.path(), c.album, c.artist);
    // With no match the path is empty, and so is its file name, which lets the same comparison
    // serve the cases that expect nothing.
    EXPECT_EQ(QFileInfo(found).fileName(), c.expected);

    // Without a tag block the whole lookup ends at that file, decoded.
    const CoverArt art = FindCoverArt({}, home.path(), c.album, c.artist);
    if (c.expected.isEmpty()) {
        EXPECT_EQ(art.source, CoverSource::None);
    } else {
        EXPECT_EQ(art.source, CoverSource::Folder);
        EXPECT_EQ(art.file, found);
        EXPECT_TRUE(art.hasPicture());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, FolderPictures,
    ::testing::Values(
        FolderCase{"coverBeforeFront", {"Front.JPG", "cover.jpg"}, "B", "A", "cover.jpg"},
        FolderCase{"frontInNameOrder", {"b_front.jpg", "a_front.jpg"}, "B", "A", "a_front.jpg"},
        FolderCase{"emptyAlbumMatchesAnyJpg", {"scan.jpg"}, "", "A", "scan.jpg"},
        FolderCase{"coverInAnyCase", {"a_front.jpg", "COVER.JPG"}, "B", "A", "COVER.JPG"},
        FolderCase{"folderBeforeFront", {"front.jpg", "Folder.jpg"}, "B", "A", "Folder.jpg"},
        FolderCase{"backAfterFront", {"back.jpg", "x_FRONT.jpg"}, "B", "A", "x_FRONT.jpg"},
        FolderCase{"albumBeforeArtist", {"artist A.jpg", "album B.jpg"}, "B", "A", "album B.jpg"},
        FolderCase{"albumTakenAsText", {"Live x.jpg", "[Live] y.jpg"}, "[Live]", "none", "[Live] y.jpg"},
        FolderCase{"otherExtensionsIgnored", {"cover.png", "cover.jpg.txt"}, "", "", ""},
        FolderCase{"noMatch", {"scan.jpg"}, "Q", "Z", ""}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

// A folder picture is chosen by its name before its content is looked at. An empty, cut off or
// meaningless cover.jpg therefore still gives the source Folder, only without a picture.
TEST(FolderPictures, BadPictureFilesGiveNoPicture)
{
    TempHome home;
    const QString cover = home.file(QStringLiteral("cover.jpg"));
    for (const QByteArray& bytes : {QByteArray(), jpegOf(Qt::red).left(100), QByteArray("not a picture at all")}) {
        ASSERT_TRUE(writeBytes(cover, bytes));
        const CoverArt art = FindCoverArt({}, home.path(), {}, {});
        EXPECT_EQ(art.source, CoverSource::Folder);
        EXPECT_FALSE(art.hasPicture()) << bytes.size();
    }
    // Larger than any cover: refused without reading it.
    ASSERT_TRUE(makeSparseFile(cover, kMaxPictureBytes + 1, jpegOf(Qt::red)));
    EXPECT_FALSE(FindCoverArt({}, home.path(), {}, {}).hasPicture());
    // Without a folder path there is nothing to search, which is reported as None and not as a
    // folder picture that failed.
    EXPECT_TRUE(FindCoverArt({}, QString(), {}, {}).source == CoverSource::None);
}

TEST(PictureDecode, PicturesLargerThanTheBoundAreRefused)
{
    // One row is enough to break the limit on a side by a single pixel, while the image stays
    // small in memory.
    QImage wide(kMaxPictureSide + 1, 1, QImage::Format_RGB32);
    wide.fill(Qt::red);
    QByteArray png;
    {
        // The buffer writes into `png` through a pointer. The inner block ends its life before the
        // bytes are read.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        wide.save(&buffer, "PNG");
    }
    EXPECT_TRUE(LoadPictureFromBytes(png).isNull());
    EXPECT_FALSE(LoadPictureFromBytes(jpegOf(Qt::red)).isNull());
    EXPECT_EQ(LoadPictureFromBytes(jpegOf(Qt::red), QSize(170, 170)).size(), QSize(170, 170));
    // A zero byte in front of a JPEG is no picture.
    EXPECT_TRUE(LoadPictureFromBytes(QByteArray(1, '\0') + jpegOf(Qt::red)).isNull());
}

// The album is preferred and the title only stands in for a missing album. Without an artist the
// separator goes too, so B with title T gives just "B".
TEST(WebPicture, SearchTextsFromTheTags)
{
    EXPECT_EQ(CoverSearchText(QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("T")), QStringLiteral("A - B"));
    EXPECT_EQ(CoverSearchText({}, QStringLiteral("A"), QStringLiteral("T")), QStringLiteral("A - T"));
    EXPECT_EQ(CoverSearchText(QStringLiteral("B"), {}, QStringLiteral("T")), QStringLiteral("B"));
    EXPECT_EQ(CoverSearchText({}, {}, QStringLiteral("T")), QStringLiteral("T"));
}

TEST(WebPicture, TheSearchAddressOnTheConfiguredService)
{
    // The endpoint ends in a slash and the path must still come out as "/images", without a
    // doubled slash. The "&" in the search text must become %26, or it would end the q parameter
    // and start a new one.
    const QUrl address = ImageSearchAddress(QStringLiteral("http://127.0.0.1:8123/"), QStringLiteral("周杰倫 - 范特西 &x"));
    EXPECT_EQ(address.scheme(), QStringLiteral("http"));
    EXPECT_EQ(address.port(), 8123);
    EXPECT_EQ(address.path(), QStringLiteral("/images"));
    EXPECT_EQ(address.query(QUrl::FullyEncoded),
              QStringLiteral("hl=zh-TW&gbv=2&tbs=isch:1&q=%E5%91%A8%E6%9D%B0%E5%80%AB%20-%20%E8%8C%83%E7%89%B9%E8%A5%BF%20%26x"
                             "&aq=f&aqi=&oq=&gs_rfai=&start=0"));
    // Refused in turn: nothing at all, two schemes other than http, an address without a scheme,
    // and http without a host.
    for (const char* endpoint : {"", "file:///etc", "ftp://127.0.0.1/", "127.0.0.1:80", "http://"})
        EXPECT_FALSE(ImageSearchAddress(QString::fromLatin1(endpoint), QStringLiteral("x")).isValid()) << endpoint;
}

TEST(WebPicture, PictureAddressesOfAPage)
{
    // One character more than may stand between the opening quote and ".jpg": 501 are refused
    // below, while the first 500 of them are accepted.
    const QString far = QString(501, u'x');
    struct {
        QString page;
        QStringList addresses;
    } cases[] = {
        {QStringLiteral("<img bottom\" src=\"http://a/1.jpg\"><img BOTTOM\" SRC=\"http://a/2.JPG?x.jpg\">"),
         {QStringLiteral("http://a/1.jpg"), QStringLiteral("http://a/2.JPG")}},
        {QStringLiteral("<img src=\"http://a/1.jpg\">"), {}},
        {QStringLiteral("bottom\" src=\"") + far + QStringLiteral(".jpg"), {}},
        {QStringLiteral("bottom\" src=\"") + far.left(500) + QStringLiteral(".jpg"),
         {far.left(500) + QStringLiteral(".jpg")}},
        {QStringLiteral("bottom\" src=\".jpg"), {QStringLiteral(".jpg")}},
        {QStringLiteral("bottom\" src=\"x.jp"), {}},
        {QStringLiteral("bottom\" src=\""), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PictureAddresses(c.page), c.addresses) << c.page.left(40).toStdString();
}

}  // namespace
