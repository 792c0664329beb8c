/*
 * Checks how a found cover becomes the path of a file that can be shown elsewhere. The tests build
 * CoverArt values, pass them to CoverFile::publish over a temporary folder, and compare the
 * returned path with what lies there. A folder picture keeps its own path, while one from a tag or
 * the web is written out. The CoverFile owns what it wrote: the next picture replaces it and the
 * destructor removes the last one.
 */
#include "desktop/cover_file.h"

#include "cover/cover_art.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace sonelle;
using namespace sonelle::desktop;

namespace {

CoverArt pictureFrom(CoverSource source, QRgb colour)
{
    CoverArt art;
    art.source = source;
    art.picture = QImage(4, 4, QImage::Format_RGB32);
    art.picture.fill(colour);
    // The encoded bytes are PNG, which is why the published file is expected to end in ".png" and
    // to hold exactly these bytes.
    QBuffer buffer(&art.encoded);
    buffer.open(QIODevice::WriteOnly);
    art.picture.save(&buffer, "PNG");
    return art;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(CoverFile, APictureFromTheFolderIsUsedWhereItLies)
{
    QTemporaryDir runtime;
    CoverFile covers(runtime.path());
    CoverArt art = pictureFrom(CoverSource::Folder, qRgb(1, 2, 3));
    art.file = QStringLiteral("/music/album/cover.jpg");
    EXPECT_EQ(covers.publish(art), art.file);
    EXPECT_TRUE(QDir(runtime.path()).isEmpty());
}

TEST(CoverFile, PicturesFromTagsAreWrittenOneAtATimeAndRemovedAtTheEnd)
{
    QTemporaryDir runtime;
    // Declared outside the block so that the second path can still be checked after the CoverFile
    // is gone.
    QString first, second;
    {
        CoverFile covers(runtime.path());
        const CoverArt red = pictureFrom(CoverSource::Embedded, qRgb(255, 0, 0));
        first = covers.publish(red);
        ASSERT_FALSE(first.isEmpty());
        EXPECT_TRUE(first.startsWith(runtime.path() + u'/'));
        EXPECT_TRUE(first.endsWith(QStringLiteral(".png")));
        EXPECT_EQ(contents(first), red.encoded);
        EXPECT_EQ(covers.publish(red), first);  // the same picture keeps its address

        const CoverArt blue = pictureFrom(CoverSource::Web, qRgb(0, 0, 255));
        second = covers.publish(blue);
        EXPECT_NE(second, first);
        EXPECT_EQ(contents(second), blue.encoded);
        EXPECT_FALSE(QFile::exists(first));
    }
    EXPECT_FALSE(QFile::exists(second));
}

TEST(CoverFile, NothingToShowGivesNoFile)
{
    QTemporaryDir runtime;
    CoverFile covers(runtime.path());
    EXPECT_TRUE(covers.publish(CoverArt{}).isEmpty());

    // The encoded bytes stay in place and only the decoded image is missing, so this shows that
    // bytes alone are not enough to publish.
    CoverArt undecodable = pictureFrom(CoverSource::Embedded, qRgb(9, 9, 9));
    undecodable.picture = QImage();
    EXPECT_TRUE(covers.publish(undecodable).isEmpty());

    // The folder does not exist, and the last check shows that publish does not create it either.
    CoverFile nowhere(runtime.path() + QStringLiteral("/missing/folder"));
    EXPECT_TRUE(nowhere.publish(pictureFrom(CoverSource::Embedded, qRgb(7, 7, 7))).isEmpty());
    EXPECT_TRUE(QDir(runtime.path()).isEmpty());
}

}  // namespace
