/*
 * Starts the decoding side of the player and derives the texts that say which files it can open.
 * StartEngine sets the network options first, then loads the plug-ins one by one, gathers the
 * formats they report and passes them to buildSupportedFormats. filterEntries takes the resulting
 * dialog text apart into pairs again.
 */
#include "engine/engine_start.h"

#include "core/file_find.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace sonelle::engine {

SupportedFormats buildSupportedFormats(const std::vector<audio::PluginFormat>& pluginFormats)
{
    const QChar nul(u'\0');
    const QString builtIn = QString::fromUtf16(kBuiltInPatterns);

    QString perFormat = u"內建解碼核心 ("_qs + builtIn + u')' + nul + builtIn;
    QString pluginPatterns;
    for (const audio::PluginFormat& format : pluginFormats) {
        const QString patterns = QString::fromUtf8(format.patterns);
        if (patterns.isEmpty())
            continue;  // matches no file: an entry for it would only confuse the dialog
        perFormat += nul + QString::fromUtf8(format.name) + u" ("_qs + patterns + u')' + nul + patterns;
        pluginPatterns += patterns + u';';
    }
    // Each format added its own ";", so the last one is dropped: "*.a;*.b;" becomes "*.a;*.b".
    pluginPatterns.chop(pluginPatterns.endsWith(u';') ? 1 : 0);

    SupportedFormats texts;
    texts.SupportedPatterns = builtIn + u';' + pluginPatterns;
    texts.OpenFileFilter = u"所有已支援檔案 ("_qs + texts.SupportedPatterns + u')' + nul + texts.SupportedPatterns
        + nul + perFormat + nul;
    // "*.mp1;*.mp2" becomes ".MP1.MP2."; the closing dot lets the last extension match as a whole,
    // like the others.
    texts.SupportedExtensions = texts.SupportedPatterns.toUpper().remove(u';').remove(u'*') + u'.';
    return texts;
}

QStringList pluginFiles(const QString& folder)
{
    // Names in ascending order without regard to case, no subfolders.
    return findFilePaths(folder, false, QStringLiteral("*.so"), true);
}

EngineStart StartEngine(audio::Library& library, const QString& pluginFolder, const audio::NetworkConfig& network)
{
    EngineStart start;
    library.setNetworkConfig(network);
    start.network = network;
    std::vector<audio::PluginFormat> formats;
    for (const QString& path : pluginFiles(pluginFolder)) {
        const std::uint32_t plugin = library.pluginLoad(QFile::encodeName(path).toStdString());
        // A file that does not load is passed over, and the rest still get their turn.
        if (plugin == 0)
            continue;
        start.plugins.push_back(plugin);
        // A plug-in without info stays loaded and listed, but adds no formats.
        if (const auto info = library.pluginGetInfo(plugin))
            formats.insert(formats.end(), info->formats.begin(), info->formats.end());
    }
    start.formats = buildSupportedFormats(formats);
    return start;
}

QList<QPair<QString, QString>> filterEntries(const QString& openFileFilter)
{
    QStringList items = openFileFilter.split(QChar(u'\0'));
    // The text ends with two NULs: the item terminator and the list terminator.
    while (!items.isEmpty() && items.last().isEmpty())
        items.removeLast();
    QList<QPair<QString, QString>> entries;
    // Items are taken in twos; a display text left without a pattern is dropped.
    for (qsizetype i = 0; i + 1 < items.size(); i += 2)
        entries.append({items[i], items[i + 1]});
    return entries;
}

}  // namespace sonelle::engine
