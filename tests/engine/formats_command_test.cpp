// sonelle-tool formats: what engine start makes of the shipped plug-ins.

#include "support/run_program.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace sonelle::engine {
namespace {

using testing::runTool;

// Runs the tool without naming a folder, so it lists the plug-ins that it finds by itself.
TEST(FormatsCommand, ListsThePluginPatternsAfterTheBuiltInOnes)
{
    const auto run = runTool({"formats"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // Keeps the final ';' because plug-in patterns must follow on the same line.
    const QString builtIn = QStringLiteral("*.mp1;*.mp2;*.mp3;*.ogg;*.wav;*.aif;*.aifc;*.aiff;");
    // A text that is not found gives -1, which the assertion stops before the position is used to
    // cut the line out.
    const qsizetype patternsAt = run.out.indexOf(QStringLiteral("SupportedPatterns: ") + builtIn);
    ASSERT_GE(patternsAt, 0) << run.out.toStdString();
    const QString patterns = run.out.mid(patternsAt).section(u'\n', 0, 0);
    // Positions count from the label at the start of the line, so a plug-in pattern has to lie
    // further along than the built-in list is long. A missing pattern gives -1 and fails too.
    for (const char* pattern : {"*.flac", "*.wma", "*.ape", "*.mpc", "*.wv", "*.tta", "*.m4a", "*.opus", "*.mod",
                                "*.xm", "*.it", "*.s3m"})
        EXPECT_GT(patterns.indexOf(QLatin1String(pattern)), builtIn.size()) << pattern;
    EXPECT_TRUE(run.out.contains(QStringLiteral("\n  內建解碼核心 (*.mp1;")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("SupportedExtensions: .MP1.MP2.MP3.OGG.WAV.AIF.AIFC.AIFF.")));
    // One line per plug-in format, with file name, number, description and pattern separated by
    // tabs.
    EXPECT_TRUE(run.out.contains(QStringLiteral("\n  openmpt.so\t0x20004\tImpulse Tracker IT\t*.it\n")));
}

TEST(FormatsCommand, JsonAndAnEmptyPluginFolder)
{
    const testing::TempHome home;
    const auto run = runTool({"formats", "--plugins", home.path(), "--json"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // Output that is not JSON would give an empty object here, and the checks below would then
    // fail.
    const QJsonObject all = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_EQ(all["SupportedExtensions"].toString(), QStringLiteral(".MP1.MP2.MP3.OGG.WAV.AIF.AIFC.AIFF."));
    EXPECT_EQ(all["OpenFileFilter"].toArray().size(), 2);
    EXPECT_TRUE(all["pluginFormats"].toArray().isEmpty());

    // An unknown option ends with status 2 and is named on the error output, while normal output
    // stays empty.
    const auto bad = runTool({"formats", "--what"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(bad.err.contains("--what"));
    EXPECT_TRUE(bad.out.isEmpty());
}

}  // namespace
}  // namespace sonelle::engine
