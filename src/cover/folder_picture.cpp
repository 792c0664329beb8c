#include "cover/folder_picture.h"

#include "core/file_find.h"

#include <QFileInfo>
#include <QStringList>

namespace sonelle {

namespace {

const QString kJpg = QStringLiteral(".jpg");

// The file named `name` (case ignored), preferring the exact spelling.
QString named(const QStringList& paths, const QString& name)
{
    QString other;
    for (const QString& path : paths) {
        const QString fileName = QFileInfo(path).fileName();
        if (fileName == name)
            return path;
        if (other.isEmpty() && fileName.compare(name, Qt::CaseInsensitive) == 0)
            other = path;
    }
    return other;
}

// The first file whose name before ".jpg" contains `part` (case ignored).
QString containing(const QStringList& paths, const QString& part)
{
    for (const QString& path : paths) {
        const QString fileName = QFileInfo(path).fileName();
        if (fileName.chopped(kJpg.size()).contains(part, Qt::CaseInsensitive))
            return path;
    }
    return {};
}

}  // namespace

QString FindFolderPicture(const QString& folder, const QString& album, const QString& artist)
{
    if (folder.isEmpty())
        return {};
    QString base = folder;
    if (!base.endsWith(u'/'))
        base += u'/';
    // Every .jpg of the folder, in name order without regard to case.
    const QStringList pictures = findFilePaths(base, false, QStringLiteral("*.JPG"), true);
    if (pictures.isEmpty())
        return {};
    for (const QString& name : {QStringLiteral("cover.jpg"), QStringLiteral("folder.jpg")}) {
        if (const QString path = named(pictures, name); !path.isEmpty())
            return path;
    }
    for (const QString& part : {QStringLiteral("front"), QStringLiteral("back"), album, artist}) {
        if (const QString path = containing(pictures, part); !path.isEmpty())
            return path;
    }
    return {};
}

}  // namespace sonelle
