#include "core/text_file.h"

#include "core/path_ops.h"
#include "core/utf16_text.h"

#include <QFile>
#include <QFileInfo>

namespace sonelle {
namespace {

// Opens a regular file (links followed) for reading. Anything else is refused before it
// is opened: opening a named pipe would wait for a writer forever.
bool openRegularFile(QFile& file)
{
    return QFileInfo(file.fileName()).isFile() && file.open(QIODevice::ReadOnly);
}

}  // namespace

bool TextFileReader::LoadTextFile(const QString& path, const QString& codePage)
{
    m_text.clear();
    m_position = 0;
    QFile file(ApiPath(path));
    if (!openRegularFile(file))
        return false;
    const qint64 size = file.size();
    if (size < 1 || size > kMaxBytes)
        return false;
    const QByteArray bytes = file.read(size);
    if (bytes.size() != size)
        return false;
    const bool utf16 = size >= 2 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xFE;
    if (utf16) {
        if (size % 2 != 0)
            return false;
        m_text = fromUtf16Le(QByteArrayView(bytes).sliced(2));
    } else {
        m_text = fromAnsiText(bytes, codePage);
    }
    m_text.append(u"\r\n");
    return true;
}

bool TextFileReader::NextTextLine(QString& line)
{
    const qsizetype end = m_text.indexOf(u"\r\n", m_position);
    if (end < 0)
        return false;
    line = m_text.mid(m_position, end - m_position);
    m_position = end + 2;
    return true;
}

QStringList textLinesOf(const QByteArray& bytes, const QString& codePage)
{
    if (bytes.isEmpty())
        return {};
    QString text;
    if (uchar(bytes[0]) == 0xEF) {
        QByteArrayView view(bytes);
        if (view.startsWith("\xEF\xBB\xBF"))
            view = view.sliced(3);
        text = FromUtf8(view);
    } else {
        text = fromAnsiText(bytes, codePage);
    }
    if (bytes.contains("\r\n"))
        return text.split(QStringLiteral("\r\n"));
    return text.split(u'\n');
}

QStringList ReadTextLines(const QString& path, const QString& codePage)
{
    QFile file(ApiPath(path));
    if (!openRegularFile(file))
        return {};
    return textLinesOf(file.readAll(), codePage);
}

}  // namespace sonelle
