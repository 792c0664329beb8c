/*
 * Joins seven fields, empty ones included, so the title keeps its position and is followed by
 * three separators.
 */
#include "engine/now_playing.h"

#include <QStringList>

namespace sonelle::engine {

QString NowPlayingMessage(const QString& show, const QString& format, const QString& title)
{
    const QString sep = QStringLiteral("\\0");
    const QStringList fields{QStringLiteral("Music"), show, format, QString(), title, QString(), QString()};
    return sep + fields.join(sep) + sep;
}

}  // namespace sonelle::engine
