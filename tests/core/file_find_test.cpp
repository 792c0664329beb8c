/*
 * Tests the file search from its parts up to whole searches: matching one name against a pattern,
 * sorting a range of names, then findFilePaths on small trees built in a TempHome folder. makeTree
 * creates the files and relative strips the root from the results, so expected lists stay short.
 * The lists are compared as a whole, which makes the order part of the check: a folder's own files
 * come first, then its subfolders, both sorted without regard to case. The later tests cover
 * cancelling, closed folders, links and pipes.
 */
#include "core/file_find.h"

#include "support/files.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace sonelle {
namespace {

using testing::TempHome;

// Creates each relative path under root: a name ending with "/" is a folder, any other
// a small file.
void makeTree(const QString& root, const QStringList& paths)
{
    // A failed ASSERT leaves this helper but not the test that called it, so the test goes on with
    // an incomplete tree.
    for (const QString& path : paths) {
        const QString full = root + path;
        if (path.endsWith(u'/')) {
            ASSERT_TRUE(QDir().mkpath(full)) << qPrintable(full);
        } else {
            // The parent folders are made first, since writing a file does not create them; mkpath
            // also succeeds when they already exist.
            ASSERT_TRUE(QDir().mkpath(QFileInfo(full).path()));
            ASSERT_TRUE(testing::writeBytes(full, "x")) << qPrintable(full);
        }
    }
}

// The found paths relative to root.
QStringList relative(const QString& root, const QStringList& found)
{
    QStringList out;
    // The root must end with "/", or the results would keep a leading one. EXPECT is used because
    // ASSERT cannot return from a function with a result.
    for (const QString& path : found) {
        EXPECT_TRUE(path.startsWith(root)) << qPrintable(path);
        out.append(path.mid(root.size()));
    }
    return out;
}

struct PatternCase {
    const char* name;
    const char* pattern;
    const char* text;
    bool matches;
    // Makes GoogleTest show the case name instead of the raw bytes of the struct.
    friend void PrintTo(const PatternCase& c, std::ostream* os) { *os << c.name; }
};

class PatternMatch : public ::testing::TestWithParam<PatternCase> {};

TEST_P(PatternMatch, Matches)
{
    const PatternCase& c = GetParam();
    // The text comes first and the pattern second; swapped, most cases would fail.
    EXPECT_EQ(matchesPattern(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern)), c.matches)
        << c.pattern << " ~ " << c.text;
}

// A match covers the whole name. In "*A*B" against "AXAXB" the second star has to take "XAX" to
// reach the final B, while "AXAXBX" leaves an X over. Each "#" stands for one digit, so
// "TRACK##.WAV" takes "07" but not "0A". The case names become test names, so they must be unique
// and consist of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, PatternMatch,
    ::testing::Values(
        PatternCase{"StarExtension", "*.MP3", "SONG.MP3", true},
        PatternCase{"StarExtensionOther", "*.MP3", "SONG.MP4", false},
        PatternCase{"StarIsEmptyToo", "*.MP3", ".MP3", true},
        PatternCase{"StarInside", "*FRONT*.JPG", "MY FRONT COVER.JPG", true},
        PatternCase{"StarBacktracks", "*A*B", "AXAXB", true},
        PatternCase{"StarBacktracksFails", "*A*B", "AXAXBX", false},
        PatternCase{"StarStar", "**.OGG", "X.OGG", true},
        PatternCase{"Question", "?.MP3", "A.MP3", true},
        PatternCase{"QuestionNeedsOne", "?.MP3", ".MP3", false},
        PatternCase{"Digit", "TRACK##.WAV", "TRACK07.WAV", true},
        PatternCase{"DigitRejectsLetter", "TRACK##.WAV", "TRACK0A.WAV", false},
        PatternCase{"Set", "[ABC].MOD", "B.MOD", true},
        PatternCase{"SetMiss", "[ABC].MOD", "D.MOD", false},
        PatternCase{"Range", "[A-C]1", "C1", true},
        PatternCase{"RangeMiss", "[A-C]1", "D1", false},
        PatternCase{"NegatedSet", "[!A-C]1", "D1", true},
        PatternCase{"NegatedSetMiss", "[!A-C]1", "A1", false},
        PatternCase{"UnclosedSetIsLiteral", "[A", "[A", true},
        PatternCase{"StarDotStarNeedsDot", "*.*", "README", false},
        PatternCase{"WholeNameOnly", "*.MP3", "A.MP3.PART", false},
        PatternCase{"Chinese", "*歌*", "我的歌.MP3", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SortNames, CaseInsensitiveOrder)
{
    QStringList names{"0b.mp3", "1Sub", "0A.mp3", "0c.mp3", "0B2.mp3", "1alpha", "0a1.mp3"};
    // Both bounds are inclusive, hence the size minus one.
    SortNames(names, 0, int(names.size()) - 1);
    EXPECT_EQ(names, (QStringList{"0A.mp3", "0a1.mp3", "0b.mp3", "0B2.mp3", "0c.mp3", "1alpha", "1Sub"}));

    QStringList many;
    // Starts in fully reversed order. Padding to four digits makes text order equal number order:
    // without it "10" would sort before "9".
    for (int i = 999; i >= 0; --i)
        many.append(QString::number(i).rightJustified(4, u'0'));
    SortNames(many, 0, int(many.size()) - 1);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(many[i], QString::number(i).rightJustified(4, u'0'));

    QStringList part{"d", "c", "b", "a"};
    SortNames(part, 1, 2);  // only the given range moves
    EXPECT_EQ(part, (QStringList{"d", "b", "c", "a"}));
    // A range of one name, and below it an empty one whose first index is past its last, must
    // leave the list as it is.
    SortNames(part, 3, 3);
    SortNames(part, 2, 1);
    EXPECT_EQ(part, (QStringList{"d", "b", "c", "a"}));
}

// The expected paths are relative to the root and in the order in which the search returns them.
struct SearchCase {
    const char* name;
    bool recursive;
    const char* filter;
    bool patternMode;
    QStringList expected;
    friend void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }
};

class FindFilesSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(FindFilesSearch, ListsInOrder)
{
    const SearchCase& c = GetParam();
    TempHome home;
    // The tree mixes upper and lower case, nested folders, an empty folder, a name without a dot
    // and one that ends in a dot, so one tree serves the whole table.
    makeTree(home.path(), {"b.mp3", "A.mp3", "Sub/c.ogg", "Sub/Deeper/d.MP3", "alpha/z.flac", "Front.JPG",
                           "notes", "x.aiff", "y.iff", "trailing.", "Sub/cover front.jpg", "Empty/"});
    EXPECT_EQ(relative(home.path(), findFilePaths(home.path(), c.recursive, QString::fromUtf8(c.filter), c.patternMode)),
              c.expected);
}

// "*.*" lists "notes" here although matchesPattern refuses a name without a dot, so the search
// treats that filter as everything. With recursion "alpha/z.flac" follows "y.iff", because
// subfolders come after the files beside them, and "Sub/Deeper/d.MP3" follows both files of Sub.
// In extension mode "notes" is not found even when the filter spells it out, as it has no
// extension to look for.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindFilesSearch,
    ::testing::Values(
        SearchCase{"RecursivePatterns", true, "*.mp3;*.ogg", true,
                   {"A.mp3", "b.mp3", "Sub/c.ogg", "Sub/Deeper/d.MP3"}},
        SearchCase{"NotRecursiveSkipsFolders", false, "*.mp3;*.ogg", true, {"A.mp3", "b.mp3"}},
        SearchCase{"FrontCoverAnyCase", false, "*front*.jpg", true, {"Front.JPG"}},
        SearchCase{"FrontCoverRecursive", true, "*front*.jpg", true, {"Front.JPG", "Sub/cover front.jpg"}},
        SearchCase{"EverythingFilesFirst", false, "*.*", true,
                   {"A.mp3", "b.mp3", "Front.JPG", "notes", "trailing.", "x.aiff", "y.iff"}},
        SearchCase{"EmptyFilterIsEverything", false, "", false,
                   {"A.mp3", "b.mp3", "Front.JPG", "notes", "trailing.", "x.aiff", "y.iff"}},
        SearchCase{"EverythingRecursive", true, "*.*", false,
                   {"A.mp3", "b.mp3", "Front.JPG", "notes", "trailing.", "x.aiff", "y.iff", "alpha/z.flac",
                    "Sub/c.ogg", "Sub/cover front.jpg", "Sub/Deeper/d.MP3"}},
        // Extension mode is a plain text search: IFF occurs inside AIFF.
        SearchCase{"ExtensionModeTextSearch", false, "*.mp3;*.aiff", false, {"A.mp3", "b.mp3", "x.aiff", "y.iff"}},
        SearchCase{"ExtensionModeRecursive", true, "*.flac;*.mp3", false,
                   {"A.mp3", "b.mp3", "alpha/z.flac", "Sub/Deeper/d.MP3"}},
        SearchCase{"ExtensionModeNoExtensionFails", false, "*.mp3;notes", false, {"A.mp3", "b.mp3"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FindFiles, MissingFolderFindsNothing)
{
    TempHome home;
    EXPECT_TRUE(findFilePaths(home.path() + "missing/", true, "*.*", true).isEmpty());
    // A file given as the folder is no folder either.
    makeTree(home.path(), {"a.mp3"});
    EXPECT_TRUE(findFilePaths(home.path() + "a.mp3/", true, "*.*", true).isEmpty());
}

TEST(FindFiles, FolderWithoutTrailingSeparatorStillJoinsPaths)
{
    TempHome home;
    makeTree(home.path(), {"a.mp3"});
    // Drops the final "/" of the root; the search has to put it back, or the result would run the
    // folder and file names together.
    const QString folder = home.path().chopped(1);
    EXPECT_EQ(findFilePaths(folder, false, "*.mp3", true), QStringList{folder + "/a.mp3"});
}

// A search whose token is set (the player quitting) lists nothing more.
TEST(FindFiles, ACancelledSearchStops)
{
    TempHome home;
    makeTree(home.path(), {"a/1.mp3", "b/2.mp3"});
    std::atomic<bool> cancel{false};
    // The same search with the token clear finds both files, so the empty result below can only
    // come from the token.
    EXPECT_EQ(findFilePaths(home.path(), true, "*.mp3", true, &cancel).size(), 2);
    cancel = true;
    EXPECT_TRUE(findFilePaths(home.path(), true, "*.mp3", true, &cancel).isEmpty());
}

TEST(FindFiles, UnreadableFolderIsSkippedAndSearchGoesOn)
{
    TempHome home;
    makeTree(home.path(), {"a/1.mp3", "b/2.mp3", "c/3.mp3"});
    ASSERT_EQ(::chmod(QFile::encodeName(home.path() + "b").constData(), 0), 0);
    // The search runs while b is closed. Its mode is restored before the checks, so a failed one
    // cannot leave a folder behind that is still closed.
    const QStringList found = findFilePaths(home.path(), true, "*.mp3", true);
    ::chmod(QFile::encodeName(home.path() + "b").constData(), 0755);
    if (::geteuid() == 0) {
        // root reads every folder; the search must still find everything.
        EXPECT_EQ(relative(home.path(), found), (QStringList{"a/1.mp3", "b/2.mp3", "c/3.mp3"}));
    } else {
        EXPECT_EQ(relative(home.path(), found), (QStringList{"a/1.mp3", "c/3.mp3"}));
    }
}

TEST(FindFiles, SymbolicLinksFollowedButNeverIntoALoop)
{
    TempHome home;
    makeTree(home.path(), {"music/a.mp3", "music/inner/b.mp3", "other/c.mp3"});
    // A relative target is resolved from the folder that holds the link, so ".." in music/inner
    // leads to music. symlink does not require the target to exist, which allows the dangling link
    // below.
    const auto link = [&](const char* target, const QString& at) {
        ASSERT_EQ(::symlink(target, QFile::encodeName(home.path() + at).constData()), 0);
    };
    link("..", "music/inner/up");            // a loop back to music/
    link("../other", "music/zlink");         // a folder reached through a link
    link("a.mp3", "music/song.mp3");         // a link to a file is a file
    link("missing.mp3", "music/dead.mp3");   // dangling: skipped
    const QStringList found = findFilePaths(home.path() + "music/", true, "*.mp3", true);
    // The search starts in music, so c.mp3 can be reached only through zlink. Following "up" would
    // add paths such as "inner/up/a.mp3", and the exact comparison would fail.
    EXPECT_EQ(relative(home.path() + "music/", found),
              (QStringList{"a.mp3", "song.mp3", "inner/b.mp3", "zlink/c.mp3"}));
}

TEST(FindFiles, OnlyRegularFilesAreFound)
{
    TempHome home;
    makeTree(home.path(), {"a.mp3"});
    // The pipe's name fits the filter, so it has to be left out by its file type. Opening a pipe
    // like this for reading would normally block until a writer came.
    ASSERT_EQ(::mkfifo(QFile::encodeName(home.path() + "pipe.mp3").constData(), 0600), 0);
    EXPECT_EQ(relative(home.path(), findFilePaths(home.path(), false, "*.mp3", true)), QStringList{"a.mp3"});
}

TEST(FindFiles, NonAsciiNames)
{
    TempHome home;
    makeTree(home.path(), {"周杰倫/晴天.mp3", "Ärger.ogg"});
    // Ärger.ogg comes first because it lies in the root itself, ahead of the files in subfolders,
    // not because of how the two names sort.
    EXPECT_EQ(relative(home.path(), findFilePaths(home.path(), true, "*.mp3;*.ogg", false)),
              (QStringList{"Ärger.ogg", "周杰倫/晴天.mp3"}));
}

}  // namespace
}  // namespace sonelle
