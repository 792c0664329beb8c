// sonelle-tool find: the file search of the folder list and of adding a folder.

#include "tool/commands.h"

#include "core/path_ops.h"
#include "playlist/found_files.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>

namespace sonelle::tool {
namespace {

constexpr char kUsage[] = "usage: find DIR [--recursive] [--patterns P] [--extensions] [--json]";

// Reads the arguments in one pass, so options may stand before or after the folder, then lets
// FindFiles fill a list that is printed in the order it comes back.
int runFind(const QStringList& args)
{
    QString folder;
    QString filter;
    bool recursive = false;
    // Patterns are the default; --extensions turns this off. The filter text is handed to
    // FindFiles in both modes and stays empty without --patterns.
    bool patternMode = true;
    bool json = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == u"--recursive") {
            recursive = true;
        } else if (arg == u"--extensions") {
            patternMode = false;
        } else if (arg == u"--json") {
            json = true;
        } else if (arg == u"--patterns") {
            // The step to the value comes before the bounds check, so a trailing --patterns ends
            // in the usage error. The value is taken as it stands, even when it begins with two
            // dashes.
            if (++i >= args.size())
                return fail(QString::fromLatin1(kUsage), kUsageError);
            filter = args[i];
        } else if (arg.startsWith(u"--") || !folder.isEmpty()) {
            // A second folder is refused instead of replacing the first, which also catches an
            // unquoted path with a space in it.
            return fail(QString::fromLatin1(kUsage), kUsageError);
        } else {
            folder = arg;
        }
    }
    if (folder.isEmpty())
        return fail(QString::fromLatin1(kUsage), kUsageError);
    // The command line was well formed here, so this fails as an operation, without kUsageError.
    if (!isFolder(folder))
        return fail(QStringLiteral("not a folder: %1").arg(folder));

    clsSongArray FoundFiles;
    FindFiles(WithBackslash(folder), recursive, filter, patternMode, FoundFiles);

    if (json) {
        QJsonArray files;
        for (int i = 0; i < FoundFiles.ListCount(); ++i)
            files.append(FoundFiles.File(i));
        const QByteArray text = QJsonDocument(files).toJson(QJsonDocument::Indented);
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    } else {
        // One path a line in UTF-8. A search that finds nothing prints no line, or an empty array
        // with --json, and still ends with status 0.
        for (int i = 0; i < FoundFiles.ListCount(); ++i) {
            const QByteArray line = FoundFiles.File(i).toUtf8() + '\n';
            std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        }
    }
    return 0;
}

// Constructing this object hands runFind over together with its help; nothing else in the file
// refers to the function.
const CommandRegistration kFind({
    QStringLiteral("find"),
    QStringLiteral("find DIR [--recursive] [--patterns P] [--extensions]"),
    QStringLiteral("list the files a folder search finds, files first, each group by name"),
    runFind,
    {{QStringLiteral("--recursive"), {}, QStringLiteral("search the subfolders too")},
     {QStringLiteral("--patterns"), QStringLiteral("P"), QStringLiteral("file patterns, e.g. *.mp3;*.flac")},
     {QStringLiteral("--extensions"), {}, QStringLiteral("match the player's file extensions")},
     {QStringLiteral("--json"), {}, QStringLiteral("print JSON")}},
});

}  // namespace
}  // namespace sonelle::tool
