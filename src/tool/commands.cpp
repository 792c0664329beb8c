#include "tool/commands.h"

#include <algorithm>
#include <cstdio>

namespace sonelle::tool {
namespace {

void printHelp(std::FILE* out)
{
    std::fputs("Usage: sonelle-tool COMMAND [ARGS...] [--json]\n\nCommands:\n", out);
    for (const Command& command : commands())
        std::fprintf(out, "  %-40s %s\n", qPrintable(command.synopsis), qPrintable(command.summary));
    std::fputs("\nErrors go to stderr; the exit status is 2 for a wrong command line, "
               "1 for a failed operation.\n", out);
}

}  // namespace

QList<Command>& commands()
{
    static QList<Command> all;
    return all;
}

CommandRegistration::CommandRegistration(Command command)
{
    QList<Command>& all = commands();
    auto at = std::lower_bound(all.begin(), all.end(), command.name,
                               [](const Command& c, const QString& name) { return c.name < name; });
    all.insert(at, std::move(command));
}

int fail(const QString& message, int status)
{
    std::fprintf(stderr, "sonelle-tool: %s\n", qPrintable(message));
    return status;
}

int runCommand(const QStringList& args)
{
    if (args.isEmpty()) {
        printHelp(stderr);
        return kUsageError;
    }
    const QString& name = args.first();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        printHelp(stdout);
        return 0;
    }
    for (const Command& command : commands()) {
        if (command.name == name)
            return command.run(args.mid(1));
    }
    return fail(QStringLiteral("unknown command '%1' (see sonelle-tool --help)").arg(name), kUsageError);
}

}  // namespace sonelle::tool
