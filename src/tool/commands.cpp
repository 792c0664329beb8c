/*
 * Holds the command table of sonelle-tool and takes a command line from its first word to an exit
 * status. Static registrations fill the table before the program dispatches; the dispatcher then
 * finds the command by name, has its arguments normalised against its declared options, and either
 * prints help, reports a usage error or runs it. The name of the command being run is kept in a
 * file-wide variable, which the error reporter uses as a prefix.
 */
#include "tool/commands.h"

#include <algorithm>
#include <cstdio>

namespace sonelle::tool {
namespace {

// The command that runs now, for the error messages.
QString runningCommand;

void printHelp(std::FILE* out)
{
    std::fputs("Usage: sonelle-tool COMMAND [ARGS...] [--json]\n\nCommands:\n", out);
    for (const Command& command : commands())
        std::fprintf(out, "  %-40s %s\n", qPrintable(command.synopsis), qPrintable(command.summary));
    std::fputs("\nsonelle-tool COMMAND --help shows the options of a command; an option's value may\n"
               "follow it or be joined to it with '=' (--seconds 5, --seconds=5).\n"
               "Errors go to stderr; the exit status is 2 for a wrong command line, "
               "1 for a failed operation.\n", out);
}

void printCommandHelp(const Command& command)
{
    std::printf("Usage: sonelle-tool %s\n%s\n\nOptions:\n", qPrintable(command.synopsis),
                qPrintable(command.summary));
    for (const Option& option : command.options) {
        const QString form = option.value.isEmpty() ? option.name : option.name + u'=' + option.value;
        std::printf("  %-24s %s\n", qPrintable(form), qPrintable(option.help));
    }
    std::printf("  %-24s %s\n", "-h, --help", "show this help");
}

}  // namespace

// Stops at the first help request or error, so at most one of the two is set and `args` is then
// incomplete. A bad option before --help is therefore reported as an error.
ParsedArguments parseArguments(const Command& command, const QStringList& args)
{
    ParsedArguments parsed;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // The "--" itself is passed on too, so that `run` can tell where the options end.
        if (arg == QLatin1String("--")) {
            parsed.args << args.mid(i);
            break;
        }
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            parsed.help = true;
            return parsed;
        }
        // Arguments with a single dash count as positional, so a negative number such as -3 gets
        // through here.
        if (!arg.startsWith(QLatin1String("--"))) {
            parsed.args << arg;
            continue;
        }
        // Splits at the first "=" only: "--home=a=b" gives the name "--home" and the value "a=b".
        const qsizetype equals = arg.indexOf(u'=');
        const QString name = equals < 0 ? arg : arg.left(equals);
        const auto known = std::find_if(command.options.cbegin(), command.options.cend(),
                                        [&name](const Option& option) { return option.name == name; });
        if (known == command.options.cend()) {
            parsed.error = QStringLiteral("unknown option '%1'").arg(name);
            return parsed;
        }
        parsed.args << name;
        if (known->value.isEmpty()) {
            if (equals >= 0) {
                parsed.error = QStringLiteral("option %1 takes no value").arg(name);
                return parsed;
            }
            continue;
        }
        // A joined value may be empty ("--name="). A separate one is taken whatever it looks like,
        // so "--pitch -3" works and a following "--help" would be the value.
        if (equals >= 0) {
            parsed.args << arg.mid(equals + 1);
        } else if (i + 1 < args.size()) {
            parsed.args << args[++i];
        } else {
            parsed.error = QStringLiteral("option %1 needs a value (%2)").arg(name, known->value);
            return parsed;
        }
    }
    return parsed;
}

QList<Command>& commands()
{
    // A local static is built on first use, so registrations from static objects in other files
    // work in whatever order those files are initialised.
    static QList<Command> all;
    return all;
}

CommandRegistration::CommandRegistration(Command command)
{
    QList<Command>& all = commands();
    // Inserting at the lower bound keeps the list sorted without a later sort. A second command of
    // the same name would land before the first and be the one `runCommand` finds.
    auto at = std::lower_bound(all.begin(), all.end(), command.name,
                               [](const Command& c, const QString& name) { return c.name < name; });
    all.insert(at, std::move(command));
}

int fail(const QString& message, int status)
{
    // Empty until `runCommand` has matched a name, as with an unknown command; the line pointing
    // to a command's help is then left out.
    if (runningCommand.isEmpty()) {
        std::fprintf(stderr, "sonelle-tool: %s\n", qPrintable(message));
        return status;
    }
    // Messages of the commands may still begin with their own name or "usage:".
    QString text = message;
    // While "import" runs, "import: no file" is cut by 6 + 2 characters to "no file", so the name
    // is not printed twice.
    if (text.startsWith(runningCommand + QStringLiteral(": ")))
        text = text.mid(runningCommand.size() + 2);
    std::fprintf(stderr, "sonelle-tool %s: %s\n", qPrintable(runningCommand), qPrintable(text));
    if (status == kUsageError)
        std::fprintf(stderr, "see: sonelle-tool %s --help\n", qPrintable(runningCommand));
    return status;
}

int runCommand(const QStringList& args)
{
    if (args.isEmpty()) {
        printHelp(stderr);
        return kUsageError;
    }
    const QString& name = args.first();
    // "help NAME" is rerun as "NAME --help". "help help" becomes "help --help", then "--help
    // --help", which ends in the general help below.
    if (name == QLatin1String("help") && args.size() > 1)
        return runCommand({args[1], QStringLiteral("--help")});
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        printHelp(stdout);
        return 0;
    }
    for (const Command& command : commands()) {
        if (command.name != name)
            continue;
        // Set before parsing, so that parse errors already carry the command's name.
        runningCommand = name;
        const ParsedArguments parsed = parseArguments(command, args.mid(1));
        if (parsed.help) {
            printCommandHelp(command);
            return 0;
        }
        if (!parsed.error.isEmpty())
            return fail(parsed.error, kUsageError);
        return command.run(parsed.args);
    }
    return fail(QStringLiteral("unknown command '%1' (see sonelle-tool --help)").arg(name), kUsageError);
}

}  // namespace sonelle::tool
