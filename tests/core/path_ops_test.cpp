/*
 * Checks the path helpers in two groups. The text functions split or adjust a path without needing
 * it to exist, and the file functions are run against real files in a temporary home. Together
 * they fix the conventions callers can build on: folders end with a slash, a missing file has an
 * attribute value of its own, and a move never overwrites.
 */
#include "core/path_ops.h"

#include "support/files.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QDir>

#include <sys/stat.h>

namespace sonelle {
namespace {

using testing::TempHome;

// One path and the four parts expected from it, all in UTF-8. PrintTo() makes a failing case show
// its path instead of the raw bytes of the struct.
struct TextCase {
    const char* path;
    const char* fileTitle;
    const char* bareTitle;
    const char* withoutExtension;
    const char* parent;
    friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.path; }
};

class PathText : public ::testing::TestWithParam<TextCase> {};

TEST_P(PathText, Elements)
{
    const TextCase& c = GetParam();
    const QString path = QString::fromUtf8(c.path);
    EXPECT_EQ(FileTitle(path), QString::fromUtf8(c.fileTitle));
    EXPECT_EQ(FileTitle(path, true), QString::fromUtf8(c.bareTitle));
    EXPECT_EQ(PathWithoutExtension(path), QString::fromUtf8(c.withoutExtension));
    EXPECT_EQ(ParentFolder(path), QString::fromUtf8(c.parent));
}

// In each row, parent plus file title gives the path again: "/music/a.b/" and "song.mp3". Only the
// last dot of the last element starts an extension, so "x.tar.gz" loses just ".gz" and the dot in
// the folder "a.b" is ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathText,
    ::testing::Values(
        TextCase{"/music/a.b/song.mp3", "song.mp3", "song", "/music/a.b/song", "/music/a.b/"},
        TextCase{"/music/a.b/song", "song", "song", "/music/a.b/song", "/music/a.b/"},
        TextCase{"/music/x.tar.gz", "x.tar.gz", "x.tar", "/music/x.tar", "/music/"},
        TextCase{"/song.flac", "song.flac", "song", "/song", "/"},
        TextCase{"/", "", "", "/", "/"},
        TextCase{"/music/album/", "", "", "/music/album/", "/music/album/"},
        TextCase{"/音樂/晴天.mp3", "晴天.mp3", "晴天", "/音樂/晴天", "/音樂/"},
        TextCase{"name.mp3", "name.mp3", "name", "name", ""}));

TEST(PathOps, SeparatorAndUnchangedForms)
{
    // An empty path becomes the root, so code that adds a file name to the result gets an absolute
    // path.
    EXPECT_EQ(WithBackslash(""), "/");
    EXPECT_EQ(WithBackslash("/music"), "/music/");
    EXPECT_EQ(WithBackslash("/music/"), "/music/");
    // Even a path of more than 300 characters with a double slash in front gets no prefix and is
    // not shortened.
    const QString longPath = "//server/" + QString(300, u'x');
    EXPECT_EQ(ApiPath(longPath), longPath);
    EXPECT_EQ(ShortPath("/a/Long Name.mp3"), "/a/Long Name.mp3");
    EXPECT_EQ(LongPath("/a/b.mp3"), "/a/b.mp3");
    // The text is cut before the first match; without a match it comes back whole.
    EXPECT_EQ(CutAt(QString("abc") + QChar(0) + "def", QChar(0)), "abc");
    EXPECT_EQ(CutAt("abc", QChar(0)), "abc");
}

TEST(PathOps, AttributesAndExistence)
{
    TempHome home;
    ASSERT_TRUE(testing::writeBytes(home.file("song.mp3"), "x"));
    ASSERT_TRUE(QDir().mkpath(home.file("folder")));
    // The leading dot alone makes this file hidden.
    ASSERT_TRUE(testing::writeBytes(home.file(".hidden"), "x"));

    EXPECT_TRUE(FileExists(home.file("song.mp3")));
    EXPECT_TRUE(FileExists(home.file("folder")));
    EXPECT_FALSE(FileExists(home.file("missing")));
    EXPECT_FALSE(FileExists(""));

    // The bit is masked out because other attributes may be set beside it. The plain file below is
    // compared whole, since it must have no others.
    EXPECT_EQ(FileAttributes(home.file("folder")) & kAttributeDirectory, kAttributeDirectory);
    EXPECT_EQ(FileAttributes(home.file("folder/")) & kAttributeDirectory, kAttributeDirectory);
    EXPECT_EQ(FileAttributes(home.file("song.mp3")), kAttributeNormal);
    EXPECT_EQ(FileAttributes(home.file(".hidden")) & kAttributeHidden, kAttributeHidden);
    EXPECT_EQ(FileAttributes(home.file("missing")), kInvalidFileAttributes);
    EXPECT_TRUE(isFolder(home.file("folder")));
    EXPECT_FALSE(isFolder(home.file("song.mp3")));
    // A missing path has the invalid attribute value, which must not be taken for a folder.
    EXPECT_FALSE(isFolder(home.file("missing")));
}

TEST(PathOps, MoveFileToNeverReplaces)
{
    TempHome home;
    ASSERT_TRUE(testing::writeBytes(home.file("a.mp3"), "first"));
    ASSERT_TRUE(testing::writeBytes(home.file("b.mp3"), "second"));
    ASSERT_TRUE(MakeFolder(home.file("sub")));

    EXPECT_TRUE(MoveFileTo(home.file("a.mp3"), home.file("sub/moved.mp3")));
    EXPECT_FALSE(FileExists(home.file("a.mp3")));
    EXPECT_EQ(testing::readBytes(home.file("sub/moved.mp3")), "first");

    // The target exists, so the move is refused and both files keep their contents.
    EXPECT_FALSE(MoveFileTo(home.file("b.mp3"), home.file("sub/moved.mp3")));
    EXPECT_EQ(testing::readBytes(home.file("sub/moved.mp3")), "first");
    EXPECT_EQ(testing::readBytes(home.file("b.mp3")), "second");

    EXPECT_FALSE(MoveFileTo(home.file("missing"), home.file("x")));
}

TEST(PathOps, MakeFolderCreatesParents)
{
    TempHome home;
    EXPECT_TRUE(MakeFolder(home.file("a/b/c")));
    EXPECT_TRUE(isFolder(home.file("a/b/c")));
    EXPECT_TRUE(MakeFolder(home.file("a/b/c/")));  // already there
    ASSERT_TRUE(testing::writeBytes(home.file("file"), "x"));
    // A plain file stands where a parent folder is needed, so nothing can be made below it.
    EXPECT_FALSE(MakeFolder(home.file("file/sub")));
    EXPECT_FALSE(MakeFolder(""));
}

}  // namespace
}  // namespace sonelle
