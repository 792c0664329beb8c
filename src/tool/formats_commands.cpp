// sonelle-tool formats: the formats the player recognises, as engine start builds them
// from the built-in decoder and the plug-ins.

#include "tool/commands.h"

#include "audio/plugin_host.h"
#include "core/app_folders.h"
#include "engine/engine_start.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace sonelle::tool {
namespace {

// The UTF-8 bytes are a temporary that lives until the end of the fputs statement, so the pointer
// must not be kept beyond it.
void printLine(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

// Starts the engine on the given plug-in folder, collects the file filter and each plug-in's
// formats, and only then prints them, as JSON or as text.
int runFormats(const QStringList& args)
{
    bool json = false;
    // The folder name is appended without a separator, so executableFolder() has to end with one.
    // --plugins replaces the whole path.
    QString pluginFolder = executableFolder() + QStringLiteral("Plugin/");
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--json")) {
            json = true;
        } else if (args[i] == QLatin1String("--plugins") && i + 1 < args.size()) {
            // Reached only when a value follows. A trailing --plugins falls through to the branch
            // below and is reported as an unexpected argument.
            pluginFolder = args[++i];
        } else {
            return fail(QStringLiteral("formats: unexpected argument '%1'").arg(args[i]), kUsageError);
        }
    }

    // The host outlives the library, whose destructor frees the plug-ins.
    audio::PluginHost host;
    // The "null" output is enough, since the command lists formats and plays nothing.
    audio::Library library({QStringLiteral("null").toStdString(), true});
    // The host is attached before the engine starts, because the plug-in handles that StartEngine
    // returns are looked up in it further down.
    host.attach(library);
    const engine::EngineStart start = engine::StartEngine(library, pluginFolder);
    // Splits the open dialog's filter into pairs of a text and its patterns, which both output
    // forms walk through.
    const auto entries = engine::filterEntries(start.formats.OpenFileFilter);

    // One format of one plug-in. A plug-in with three formats gives three rows with the same file
    // name.
    struct Row {
        QString plugin;
        audio::PluginFormat format;
    };
    QList<Row> rows;
    for (std::uint32_t plugin : start.plugins) {
        // Just the file name is kept, so the listing does not depend on where the plug-in folder
        // lies.
        const QString file = QFileInfo(QString::fromStdString(host.pluginPath(plugin))).fileName();
        // A plug-in without readable information adds no rows, and the listing goes on with the
        // next one.
        if (const auto info = library.pluginGetInfo(plugin)) {
            for (const audio::PluginFormat& format : info->formats)
                rows.append({file, format});
        }
    }

    if (json) {
        QJsonArray filter;
        for (const auto& [text, patterns] : entries)
            filter.append(QJsonObject{{"text", text}, {"patterns", patterns}});
        QJsonArray formats;
        for (const Row& row : rows) {
            // The type number is widened to a signed 64-bit integer, a type that a JSON value
            // takes. It appears in decimal here and in hexadecimal in the text form.
            formats.append(QJsonObject{{"plugin", row.plugin},
                                       {"channelType", static_cast<qint64>(row.format.channelType)},
                                       {"name", QString::fromStdString(row.format.name)},
                                       {"patterns", QString::fromStdString(row.format.patterns)}});
        }
        const QJsonObject all{{"OpenFileFilter", filter},
                              {"SupportedPatterns", start.formats.SupportedPatterns},
                              {"SupportedExtensions", start.formats.SupportedExtensions},
                              {"pluginFormats", formats}};
        // Indented JSON from Qt already ends with a line break, so none is added.
        std::fputs(QJsonDocument(all).toJson(QJsonDocument::Indented).constData(), stdout);
        return 0;
    }

    printLine(QStringLiteral("OpenFileFilter:"));
    for (const auto& [text, patterns] : entries)
        printLine(QStringLiteral("  %1\t%2").arg(text, patterns));
    printLine(QStringLiteral("SupportedPatterns: ") + start.formats.SupportedPatterns);
    printLine(QStringLiteral("SupportedExtensions: ") + start.formats.SupportedExtensions);
    printLine(QStringLiteral("Plug-in formats:"));
    for (const Row& row : rows) {
        // The type is padded with zeros to five hexadecimal digits: 5 prints as 0x00005 and
        // 0x10005 stays as it is. Name and patterns are filled in by one call, so a "%4" inside a
        // name is not taken for a place to fill.
        printLine(QStringLiteral("  %1\t0x%2\t%3\t%4")
                      .arg(row.plugin)
                      .arg(row.format.channelType, 5, 16, QLatin1Char('0'))
                      .arg(QString::fromStdString(row.format.name), QString::fromStdString(row.format.patterns)));
    }
    return 0;
}

// Neither option is required: without them the command lists the formats of the player's own
// plug-in folder as text.
const CommandRegistration kFormats({QStringLiteral("formats"), QStringLiteral("formats [--plugins DIR] [--json]"),
                                    QStringLiteral("list the supported formats: file filter, patterns, plug-ins"),
                                    runFormats,
                                    {{QStringLiteral("--plugins"), QStringLiteral("DIR"), QStringLiteral("load the plug-ins of DIR")},
                                     {QStringLiteral("--json"), {}, QStringLiteral("print JSON")}}});

}  // namespace
}  // namespace sonelle::tool
