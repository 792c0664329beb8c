// sonelle-tool's command-line conventions: help on stdout, errors on stderr with a
// non-zero status.

#include "support/audio_fixtures.h"
#include "support/files.h"
#include "support/run_program.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

using sonelle::testing::ProgramRun;
using sonelle::testing::runTool;

// A call without a command and a call with an unknown one are both usage errors with status 2 and
// a message on stderr. Help that was asked for is a normal result with status 0 and nothing on
// stderr.
TEST(ToolCli, HelpAndUsageErrors)
{
    const ProgramRun help = runTool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: sonelle-tool")) << help.out.toStdString();
    EXPECT_TRUE(help.err.isEmpty());

    const ProgramRun none = runTool({});
    EXPECT_EQ(none.status, 2);
    EXPECT_TRUE(none.err.contains("Usage:"));

    const ProgramRun unknown = runTool({"no-such-command"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(unknown.out.isEmpty());
    EXPECT_TRUE(unknown.err.contains("unknown command 'no-such-command'")) << unknown.err.toStdString();
}

// Every command has its own help, takes --opt=value as well as --opt value, and names
// itself in its usage errors.
TEST(ToolCli, EveryCommandHasHelpAndTheSameOptionRules)
{
    const ProgramRun help = runTool({"--help"});
    QStringList names;
    bool inCommands = false;
    for (const QString& line : help.out.split(u'\n')) {
        if (line == QLatin1String("Commands:")) {
            inCommands = true;
        } else if (inCommands && line.startsWith(QLatin1String("  "))) {
            // Takes the first word of each indented line after the heading. The first line without
            // the two-space indent, a blank one included, ends the search, so an indented list
            // further down is not taken for commands.
            names << line.trimmed().section(u' ', 0, 0);
        } else if (inCommands) {
            break;
        }
    }
    // A command that fills several lines of the list is run once, not once per line.
    names.removeDuplicates();
    // Guards the loop below: had the heading or the indent changed, names would be empty and the
    // loop would pass without checking a command.
    ASSERT_GE(names.size(), 10) << help.out.toStdString();
    for (const QString& name : names) {
        for (const QString& ask : {QStringLiteral("--help"), QStringLiteral("-h")}) {
            const ProgramRun own = runTool({name, ask});
            EXPECT_EQ(own.status, 0) << name.toStdString();
            EXPECT_TRUE(own.out.startsWith("Usage: sonelle-tool " + name)) << own.out.toStdString();
            EXPECT_TRUE(own.out.contains("--help")) << own.out.toStdString();
            EXPECT_TRUE(own.err.isEmpty());
        }
        const ProgramRun unknown = runTool({name, "--no-such-option"});
        EXPECT_EQ(unknown.status, 2) << name.toStdString();
        EXPECT_TRUE(unknown.err.startsWith("sonelle-tool " + name + ": unknown option '--no-such-option'"))
            << unknown.err.toStdString();
        EXPECT_TRUE(unknown.err.contains("sonelle-tool " + name + " --help")) << unknown.err.toStdString();
        EXPECT_TRUE(unknown.out.isEmpty());
    }
    EXPECT_EQ(runTool({"help", "render"}).out, runTool({"render", "--help"}).out);

    const ProgramRun render = runTool({"render", "--help"});
    EXPECT_TRUE(render.out.contains("--eq=B0,...,B15")) << render.out.toStdString();
    EXPECT_TRUE(render.out.contains("--gain=G"));

    // A flag takes no value; a value may follow or be joined; a missing one is named.
    const ProgramRun flagValue = runTool({"formats", "--json=yes"});
    EXPECT_EQ(flagValue.status, 2);
    EXPECT_TRUE(flagValue.err.contains("sonelle-tool formats: option --json takes no value")) << flagValue.err.toStdString();
    const ProgramRun joined = runTool({"formats", "--plugins=/nonexistent-sonelle", "--json"});
    const ProgramRun apart = runTool({"formats", "--plugins", "/nonexistent-sonelle", "--json"});
    // Only the equality of the two runs is asserted, so the test holds whatever status the tool
    // gives for this directory.
    EXPECT_EQ(joined.status, apart.status);
    EXPECT_EQ(joined.out, apart.out);
    // --at is the last word, so no value can follow it. The message must come first on stderr,
    // ahead of a complaint about a.lrc, which this test does not create.
    const ProgramRun missing = runTool({"lyrics", "a.lrc", "--at"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(missing.err.startsWith("sonelle-tool lyrics: option --at needs a value")) << missing.err.toStdString();
}

// Joined values reach the pipeline as spaced ones do: the same recording, and one the
// equalizer and the gain have changed.
TEST(ToolCli, JoinedValuesRenderLikeSpacedOnes)
{
    sonelle::testing::TempHome home;
    const QString in = home.file("in.wav");
    // One second of a 440 Hz tone at 44100 Hz, in two channels.
    ASSERT_TRUE(sonelle::testing::makeAudio(in, "sine=f=440:r=44100:d=1", {"-ac", "2"}));
    // Sixteen values for B0 to B15, of which only the first differs from 0.
    const QString eq = "-6,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0";
    ASSERT_EQ(runTool({"render", in, home.file("joined.wav"), "--eq=" + eq, "--gain=-4"}).status, 0);
    // Both values begin with a minus sign, so the spaced form also shows that the word after such
    // an option is taken as its value and not as another option.
    ASSERT_EQ(runTool({"render", in, home.file("spaced.wav"), "--eq", eq, "--gain", "-4"}).status, 0);
    ASSERT_EQ(runTool({"render", in, home.file("plain.wav")}).status, 0);
    const QByteArray joined = sonelle::testing::readBytes(home.file("joined.wav"));
    // 44100 * 4 / 2 = 88200 bytes, half a second at four bytes a frame. Without this, two files
    // that are both empty would pass the comparison below.
    EXPECT_GT(joined.size(), 44100 * 4 / 2);
    EXPECT_EQ(joined, sonelle::testing::readBytes(home.file("spaced.wav")));
    EXPECT_NE(joined, sonelle::testing::readBytes(home.file("plain.wav")));
}

// The completion file offers the commands and a command's options, from the tool itself.
TEST(ToolCli, BashCompletion)
{
    // Does by hand what bash does before it calls a completion function: COMP_WORDS holds the
    // words and COMP_CWORD the index of the last one. The first call has two words, so the index
    // is 2 - 1 = 1 and "re" is the word to complete.
    const QString script = QStringLiteral(
        "source '" SONELLE_SOURCE_DIR "/data/sonelle-tool.bash'\n"
        "complete_words() { COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); COMPREPLY=(); _sonelle_tool; "
        "echo \"${COMPREPLY[*]}\"; }\n"
        "complete_words '" SONELLE_BUILD_DIR "/sonelle-tool' re\n"
        "complete_words '" SONELLE_BUILD_DIR "/sonelle-tool' render IN OUT --ga\n"
        "complete_words '" SONELLE_BUILD_DIR "/sonelle-tool' tags --js\n");
    const ProgramRun run = sonelle::testing::runProgram("/bin/bash", {"-c", script});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    // One line for each call. The first holds as long as render is the only command that begins
    // with "re".
    EXPECT_EQ(run.out, "render\n--gain=\n--json\n") << run.out.toStdString();
}
