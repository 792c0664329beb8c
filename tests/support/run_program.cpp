#include "support/run_program.h"

#include <QProcess>

namespace sonelle::testing {

ProgramRun runProgram(const QString& program, const QStringList& args, int timeoutMs)
{
    QProcess process;
    process.start(program, args);
    ProgramRun run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
    } else if (process.exitStatus() == QProcess::NormalExit) {
        run.status = process.exitCode();
    }
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

ProgramRun runTool(const QStringList& args, int timeoutMs)
{
    return runProgram(QStringLiteral(SONELLE_BUILD_DIR "/sonelle-tool"), args, timeoutMs);
}

}  // namespace sonelle::testing
