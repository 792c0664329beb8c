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
    if (std::optional<QString> utf16 = fromUtf16WithMark(bytes)) {
        if (size % 2 != 0)
            return false;
        m_text = std::move(*utf16);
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
    // Text saved as "Unicode" by common editors: the line-break rule looks at the text,
    // as the bytes of a UTF-16 CR LF are 0D 00 0A 00.
    if (const std::optional<QString> utf16 = fromUtf16WithMark(bytes)) {
        if (utf16->contains(QStringLiteral("\r\n")))
            return utf16->split(QStringLiteral("\r\n"));
        return utf16->split(u'\n');
    }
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
    if (!openRegularFile(file) || file.size() > TextFileReader::kMaxBytes)
        return {};
    return textLinesOf(file.read(TextFileReader::kMaxBytes), codePage);
}

}  // namespace sonelle
