/*
 * Runs a program to its end or the time-out, capturing both streams; a failure to start shows as
 * status -1 with the reason in `err`.
 */
#include "support/run_program.h"

#include "support/child_process.h"

namespace sonelle::testing {

ProgramRun runProgram(const QString& program, const QStringList& args, int timeoutMs)
{
    ChildProcess child;
    ProgramRun run;
    if (!child.start(program, args)) {
        run.err = child.error();
        return run;
    }
    if (child.waitForFinished(timeoutMs))
        run.status = child.exitCode();
    else
        child.kill();
    // Reached after kill() too, so a timed-out run still returns what was captured until then.
    run.out = QString::fromUtf8(child.out());
    run.err = QString::fromUtf8(child.err());
    return run;
}

ProgramRun runTool(const QStringList& args, int timeoutMs)
{
    return runProgram(QStringLiteral(SONELLE_BUILD_DIR "/sonelle-tool"), args, timeoutMs);
}

}  // namespace sonelle::testing
