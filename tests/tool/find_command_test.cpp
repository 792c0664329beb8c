// sonelle-tool find: the folder search from the command line.

#include "support/files.h"
#include "support/run_program.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

namespace sonelle {
namespace {

using testing::runTool;

// Runs the tool's find command on a small tree in a temporary home and compares its printed lines,
// JSON and exit codes. makeFiles creates each file with its parent folders by plain concatenation,
// so root must end in a slash, as home.path() does. The expected lists are compared element by
// element, so they check the order as well as the selection.
void makeFiles(const QString& root, const QStringList& paths)
{
    for (const QString& path : paths) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(root + path).path()));
        ASSERT_TRUE(testing::writeBytes(root + path, "x"));
    }
}

TEST(FindCommand, ListsFilesFirstThenFoldersEachByName)
{
    testing::TempHome home;
    makeFiles(home.path(), {"b.mp3", "A.mp3", "Sub/c.ogg", "Sub/z.txt", "alpha/晴天.MP3", "cover.jpg", "x.aiff", "y.iff"});
    const QString root = home.path();

    const auto lines = [&](const QStringList& args) {
        const testing::ProgramRun run = runTool(QStringList{"find", root} + args);
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        return run.out.split(u'\n', Qt::SkipEmptyParts);
    };
    // Case counts neither in matching nor in sorting: *.mp3 takes 晴天.MP3, A.mp3 precedes b.mp3,
    // and alpha precedes Sub.
    EXPECT_EQ(lines({"--recursive", "--patterns", "*.mp3;*.ogg"}),
              (QStringList{root + "A.mp3", root + "b.mp3", root + "alpha/晴天.MP3", root + "Sub/c.ogg"}));
    EXPECT_EQ(lines({"--patterns", "*.mp3;*.ogg"}), (QStringList{root + "A.mp3", root + "b.mp3"}));
    // With --extensions, the pattern *.aiff also takes y.iff.
    EXPECT_EQ(lines({"--extensions", "--patterns", "*.aiff"}), (QStringList{root + "x.aiff", root + "y.iff"}));
    EXPECT_EQ(lines({}), (QStringList{root + "A.mp3", root + "b.mp3", root + "cover.jpg", root + "x.aiff", root + "y.iff"}));

    // The folder is given without its final slash, yet the path printed must still have one before
    // Sub.
    const testing::ProgramRun json = runTool({"find", home.path().chopped(1), "--patterns", "*front*.jpg;*.OGG",
                                              "--recursive", "--json"});
    ASSERT_EQ(json.status, 0);
    EXPECT_EQ(QJsonDocument::fromJson(json.out.toUtf8()).array(), QJsonArray{root + "Sub/c.ogg"});
}

TEST(FindCommand, Errors)
{
    testing::TempHome home;
    const testing::ProgramRun missing = runTool({"find", home.file("missing")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.out.isEmpty());
    EXPECT_TRUE(missing.err.contains("not a folder")) << missing.err.toStdString();

    // Status 2 marks a wrong command line, 1 a folder that cannot be searched.
    EXPECT_EQ(runTool({"find"}).status, 2);
    EXPECT_EQ(runTool({"find", home.path(), "--patterns"}).status, 2);
    EXPECT_EQ(runTool({"find", home.path(), "--bogus"}).status, 2);
}

}  // namespace
}  // namespace sonelle
