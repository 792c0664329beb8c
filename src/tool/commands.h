#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace sonelle::tool {

inline constexpr int kUsageError = 2;
inline constexpr int kFailed = 1;

// One command of sonelle-tool: `sonelle-tool NAME ARGS...`. `run` receives the
// arguments after the name and returns the exit status.
struct Command {
    QString name;
    QString synopsis;  // "NAME ARGS", shown by --help
    QString summary;   // one line
    std::function<int(const QStringList& args)> run;
};

// Every command, sorted by name. A command group registers its commands from its own
// file with a static CommandRegistration:
//   static const CommandRegistration kImport({"import", "import FILE", "…", runImport});
QList<Command>& commands();

struct CommandRegistration {
    explicit CommandRegistration(Command command);
};

int runCommand(const QStringList& args);

// Writes "sonelle-tool: MESSAGE" to stderr and returns `status`.
int fail(const QString& message, int status = kFailed);

}  // namespace sonelle::tool
