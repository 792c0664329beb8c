// sonelle-tool lyrics: the table of a lyrics file and the three lines at a position.

#include "support/files.h"
#include "support/run_program.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

using sonelle::testing::ProgramRun;
using sonelle::testing::runTool;
using sonelle::testing::TempHome;
using sonelle::testing::writeBytes;

TEST(LyricsTool, EntriesAndLinesAtAPosition)
{
    TempHome home;
    const QString file = home.file("歌.lrc");
    // Big5 with LF line ends, as lyrics often come.
    ASSERT_TRUE(writeBytes(file, "[ti:\xBA\x71]\n[00:14.00]Three\n[00:05.00]One\n[00:09.50]\xBA\x71\n"));

    ProgramRun run = runTool({"lyrics", file});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "[00:05.00] One\n[00:09.50] 歌\n[00:14.00] Three\n[ti:歌] \n");

    run = runTool({"lyrics", file, "--at", "9.9"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, " One\n 歌\n Three\n");

    // Two half-second delays put the 9.50 line (current from second 9) at second 10.
    run = runTool({"lyrics", file, "--at", "9", "--offset", "-1000"});
    EXPECT_EQ(run.out, "\n One\n 歌\n");

    run = runTool({"lyrics", file, "--at", "4.2"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();

    run = runTool({"lyrics", file, "--at", "20", "--json"});
    const QJsonObject json = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_EQ(json.value("current").toString(), " Three");
    // The text is looked for after a "]" from the 7th character on: this tag is too short
    // to have one, so it shows whole.
    EXPECT_EQ(json.value("next").toString(), "[ti:歌] ");
    EXPECT_TRUE(json.value("drawn").toBool());
}

TEST(LyricsTool, Errors)
{
    TempHome home;
    const struct {
        QStringList args;
        int status;
        const char* message;
    } cases[] = {
        {{"lyrics"}, 2, "no lyrics file"},
        {{"lyrics", home.file("missing.lrc")}, 1, "cannot read"},
        {{"lyrics", home.file("a.lrc"), "--at"}, 2, "--at needs a value"},
        {{"lyrics", home.file("a.lrc"), "--at", "soon"}, 2, "--at takes a number"},
        {{"lyrics", home.file("a.lrc"), "--offset", "nan"}, 2, "--offset takes a number"},
        {{"lyrics", home.file("a.lrc"), "--bogus"}, 2, "unknown option '--bogus'"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = runTool(c.args);
        EXPECT_EQ(run.status, c.status) << c.message;
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}
