#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace sonelle::tool {

inline constexpr int kUsageError = 2;
inline constexpr int kFailed = 1;

// An option of a command: `--name VALUE` or `--name=VALUE` when it takes a value (`value`
// names it in the help), else a flag `--name`.
struct Option {
    QString name;   // with the dashes: "--json"
    QString value;  // empty for a flag
    QString help;   // one line
};

// One command of sonelle-tool: `sonelle-tool NAME ARGS...`. `run` receives the
// arguments after the name, already checked by the shared parser against `options`
// (every option known, each value present, `--name=value` given as `--name value`) and
// returns the exit status. `COMMAND --help` prints the synopsis, the summary and the
// options.
struct Command {
    QString name;
    QString synopsis;  // "NAME ARGS", shown by --help
    QString summary;   // one line
    std::function<int(const QStringList& args)> run;
    QList<Option> options;
};

// Every command, sorted by name. A command group registers its commands from its own
// file with a static CommandRegistration:
//   static const CommandRegistration kImport({"import", "import FILE", "…", runImport});
QList<Command>& commands();

struct CommandRegistration {
    explicit CommandRegistration(Command command);
};

int runCommand(const QStringList& args);

// The arguments after a command's name in the form its `run` takes, or the usage error
// (the message without the program's name). `--` ends the options: it and everything
// after it pass unchanged.
struct ParsedArguments {
    QStringList args;
    QString error;
    bool help = false;
};
ParsedArguments parseArguments(const Command& command, const QStringList& args);

// Writes "sonelle-tool COMMAND: MESSAGE" (while a command runs, else "sonelle-tool:
// MESSAGE") to stderr and returns `status`; a usage error adds where the help is.
int fail(const QString& message, int status = kFailed);

}  // namespace sonelle::tool
