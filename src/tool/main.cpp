// sonelle-tool: the player's formats and pipeline from the command line.
// Every command writes its result to stdout and its errors to stderr; a failure ends
// with a non-zero status (2 for a wrong command line, 1 for a failed operation).

#include "tool/commands.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return sonelle::tool::runCommand(args);
}
