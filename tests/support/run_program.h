#pragma once

#include <QString>
#include <QStringList>

namespace sonelle::testing {

// A finished run of a program: its exit status (-1 when it crashed or did not end
// within the time-out) and what it printed.
struct ProgramRun {
    int status = -1;
    QString out;
    QString err;
};

ProgramRun runProgram(const QString& program, const QStringList& args, int timeoutMs = 60000);

// build/sonelle-tool with the given arguments.
ProgramRun runTool(const QStringList& args, int timeoutMs = 60000);

}  // namespace sonelle::testing
