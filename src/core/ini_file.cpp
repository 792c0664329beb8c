/*
 * Keeps an ini file as a list of lines and changes only those asked for, so comments, blank lines
 * and unknown keys survive a load and save. fromBytes() decodes and splits the text; findSection,
 * sectionEnd and findKey turn names into line indexes for the reading and editing methods;
 * toBytes() writes UTF-16 with CR LF whatever encoding was read. The free functions load the file
 * anew on each call and keep nothing between calls, so several changes are cheaper on one IniFile.
 */
#include "core/ini_file.h"

#include "core/atomic_file.h"
#include "core/text_codec.h"
#include "core/utf16_text.h"

#include <QFile>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace sonelle {
namespace {

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// "[name]" -> name; anything else -> a null view. Like the system's profile reader, the
// name ends at the first "]" and blanks around it do not count.
QStringView sectionNameOf(QStringView line)
{
    // " [ Setting ] x" gives "Setting". Callers test for a null view, not an empty one, to tell
    // whether a line is a header.
    const QStringView text = line.trimmed();
    if (!text.startsWith(u'['))
        return {};
    const qsizetype close = text.indexOf(u']');
    if (close < 0)
        return {};
    return text.mid(1, close - 1).trimmed();
}

bool isSectionLine(QStringView line)
{
    return !sectionNameOf(line).isNull();
}

// "key=value" -> key (trimmed); a line without "=" has no key.
QStringView keyOf(QStringView line)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return {};
    return line.left(eq).trimmed();
}

}  // namespace

QString IniFile::decodeText(QByteArrayView bytes, const QString& codePage)
{
    if (std::optional<QString> utf16 = fromUtf16WithMark(bytes))
        return std::move(*utf16);
    // Without a mark: text that is valid UTF-8 (after an EF BB BF mark, if any) is UTF-8;
    // anything else is the legacy code page, like every other text file without a mark.
    if (codePage.isEmpty()) {
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes = bytes.sliced(3);
        // With no code page named there is nothing to fall back on, so invalid sequences turn into
        // replacement characters.
        return QString::fromUtf8(bytes);
    }
    return fromAnsiText(bytes, codePage);
}

IniFile IniFile::load(const QString& path, const QString& codePage)
{
    QFile file(path);
    // A file that is missing, unreadable or over the limit gives an empty IniFile, in which every
    // lookup finds nothing. The bounded read keeps the limit even if the file grows after the size
    // test.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxIniBytes)
        return {};
    return fromBytes(file.read(kMaxIniBytes), codePage);
}

IniFile IniFile::fromBytes(const QByteArray& bytes, const QString& codePage)
{
    IniFile ini;
    const QString text = decodeText(bytes, codePage);
    if (text.isEmpty())
        return ini;
    ini.m_lines = text.split(u'\n');
    // Text ending in a line break splits into one empty line too many. It is dropped here and
    // remembered in the flag, so toBytes() can restore the break.
    if (ini.m_lines.last().isEmpty()) {
        ini.m_lines.removeLast();
        ini.m_endsWithLineBreak = true;
    }
    for (QString& line : ini.m_lines) {
        // With the CR removed, files with LF and CR LF endings look the same to the rest of the
        // class.
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return ini;
}

int IniFile::findSection(const QString& section) const
{
    // The first section with the name wins; a later duplicate is never reached by the lookups.
    for (int i = 0; i < m_lines.size(); ++i) {
        const QStringView name = sectionNameOf(m_lines[i]);
        if (!name.isNull() && sameName(name, section))
            return i;
    }
    return -1;
}

// Returns the index just past the section: the next header, or the number of lines for the last
// section.
int IniFile::sectionEnd(int header) const
{
    int i = header + 1;
    while (i < m_lines.size() && !isSectionLine(m_lines[i]))
        ++i;
    return i;
}

int IniFile::findKey(int header, const QString& key) const
{
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const QStringView name = keyOf(m_lines[i]);
        if (!name.isNull() && !m_lines[i].trimmed().startsWith(u';') && sameName(name, key))
            return i;
    }
    return -1;
}

QString IniFile::value(const QString& section, const QString& key) const
{
    const int header = findSection(section);
    if (header < 0)
        return {};
    const int line = findKey(header, key);
    if (line < 0)
        return {};
    const QString& text = m_lines[line];
    // Split at the first "=", so a value may contain more of them: "0=a?b=c" gives "a?b=c".
    return text.mid(text.indexOf(u'=') + 1).trimmed();
}

bool IniFile::contains(const QString& section, const QString& key) const
{
    // Tells a key with an empty value from a missing one, which value() cannot do.
    const int header = findSection(section);
    return header >= 0 && findKey(header, key) >= 0;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    QString flat = value;
    // A line break inside the value would come back on the next load as separate lines, possibly
    // as a key or a header.
    flat.replace(u'\r', u' ').replace(u'\n', u' ');

    int header = findSection(section);
    if (header < 0) {
        m_lines.append(u'[' + section + u']');
        m_lines.append(key + u'=' + flat);
        return;
    }
    const int line = findKey(header, key);
    if (line >= 0) {
        QString& text = m_lines[line];
        // The text up to and including "=" stays as it was, so " Gain = 3" set to 5 becomes " Gain
        // =5".
        text = text.left(text.indexOf(u'=') + 1) + flat;
        return;
    }
    // After the section's last non-blank line, so blank lines that separate it from
    // the next section stay where they are.
    int insertAt = sectionEnd(header);
    // For the lines "[A]", "x=1", "", "[B]" the index goes from 3 back to 2, right after "x=1".
    // The bound keeps it below the header when the section holds only blank lines.
    while (insertAt > header + 1 && m_lines[insertAt - 1].trimmed().isEmpty())
        --insertAt;
    m_lines.insert(insertAt, key + u'=' + flat);
}

bool IniFile::removeSection(const QString& section)
{
    const int header = findSection(section);
    if (header < 0)
        return false;
    const int end = sectionEnd(header);
    // Takes the header and everything up to the next one, comments and blank lines included.
    m_lines.remove(header, end - header);
    return true;
}

QStringList IniFile::sectionNames() const
{
    QStringList names;
    for (const QString& line : m_lines) {
        const QStringView name = sectionNameOf(line);
        if (!name.isNull())
            names.append(name.toString());
    }
    return names;
}

QByteArray IniFile::toBytes() const
{
    QString text = m_lines.join(QStringLiteral("\r\n"));
    if (m_endsWithLineBreak && !m_lines.isEmpty())
        text += QStringLiteral("\r\n");
    return toUtf16LeWithBom(text);
}

bool IniFile::save(const QString& path) const
{
    return writeFileAtomically(path, toBytes());
}

QString ReadIni(const QString& section, const QString& key, const QString& file)
{
    // The length limit applies only here; IniFile::value() returns the full text.
    return IniFile::load(file).value(section, key).left(kIniValueLimit);
}

bool WriteIni(const QString& section, const QString& key, const QString& value, const QString& file)
{
    // The whole file is read and rewritten to change one key. A missing file loads as empty, so
    // the first write creates it.
    IniFile ini = IniFile::load(file);
    ini.setValue(section, key, value);
    return ini.save(file);
}

bool WriteIni(const QString& section, const QString& key, int value, const QString& file)
{
    return WriteIni(section, key, QString::number(value), file);
}

bool WriteIni(const QString& section, const QString& key, double value, const QString& file)
{
    return WriteIni(section, key, iniNumberText(value), file);
}

QString iniNumberText(double value)
{
    char buffer[32];
    // Gives the shortest text that reads back as the same double, with "." as the decimal point in
    // any locale. 32 characters hold any double in this form.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

bool RemoveIniSection(const QString& section, const QString& file)
{
    IniFile ini = IniFile::load(file);
    // Without such a section the file is not rewritten at all.
    if (!ini.removeSection(section))
        return false;
    return ini.save(file);
}

// Reads the number at the start of the text and ignores what follows: "12abc" gives 12, "abc"
// gives 0.
int IniNumber(const QString& text)
{
    std::string number;
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        // from_chars accepts a leading "-" but not "+", so a plus sign is skipped without being
        // copied.
        if (text[i] == u'-')
            number += '-';
        ++i;
    }
    bool point = false;
    bool digits = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9') {
            number += char(c);
            digits = true;
        } else if (c == u'.' && !point) {
            number += '.';
            point = true;
        } else {
            break;
        }
    }
    // A lone sign or point is not a number and counts as 0.
    if (!digits)
        return 0;
    double parsed = 0;
    std::from_chars(number.data(), number.data() + number.size(), parsed);  // not locale-bound
    // "2.5" gives 2 and "3.5" gives 4.
    const double value = std::nearbyint(parsed);  // the default rounding: halves to even
    // Clamped before the cast, because converting a double outside the range of int is undefined.
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}

int ReadIniNumber(const QString& section, const QString& key, const QString& file)
{
    // A missing file, section or key reads as empty text and so gives 0.
    return IniNumber(ReadIni(section, key, file));
}

}  // namespace sonelle
