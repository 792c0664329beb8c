// sonelle-tool's command-line conventions: help on stdout, errors on stderr with a
// non-zero status.

#include "support/run_program.h"

#include <gtest/gtest.h>

using sonelle::testing::ProgramRun;
using sonelle::testing::runTool;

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
