#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace sonelle {

// A profile (INI) file as the player stores it: UTF-16LE with a byte-order mark, CR LF
// line ends, "[section]" lines each followed by "key=value" lines. Section and key names
// match without regard to case. Editing keeps every line it does not touch exactly as
// it was (comments, blank lines, lines without "=", the spelling of names), so a file
// edited by hand survives the player.
class IniFile {
public:
    IniFile() = default;

    // Largest file read, as for the text reader: 64 MiB - 1 byte.
    static constexpr qint64 kMaxIniBytes = 64 * 1024 * 1024 - 1;

    // Reads the file; a missing or unreadable file, or one over kMaxIniBytes, gives an
    // empty one (checked before anything is allocated). The text is decodeText's.
    static IniFile load(const QString& path, const QString& codePage = QString());
    static IniFile fromBytes(const QByteArray& bytes, const QString& codePage = QString());

    // The text of a profile file's bytes. A file starting with FF FE is UTF-16LE, one
    // starting with FE FF UTF-16BE (an odd trailing byte is ignored). Any other, with
    // `codePage` given, is legacy text (fromAnsiText: valid UTF-8 is UTF-8, the rest is in
    // `codePage`); without it, UTF-8 (an EF BB BF mark skipped, invalid bytes U+FFFD).
    static QString decodeText(QByteArrayView bytes, const QString& codePage = QString());

    // The whole value of the first matching key, trimmed of surrounding blanks;
    // empty when the section or key is missing.
    QString value(const QString& section, const QString& key) const;
    bool contains(const QString& section, const QString& key) const;

    // Replaces the value of an existing key in place; a new key goes after the last
    // key of its section, a new section at the end of the file. Line breaks inside
    // the value are turned into spaces so a value can never add lines of its own.
    void setValue(const QString& section, const QString& key, const QString& value);
    // Removes the section line and every line up to the next section; false when no
    // such section exists (nothing changes then).
    bool removeSection(const QString& section);

    QStringList sectionNames() const;

    QByteArray toBytes() const;  // FF FE, then the lines joined by CR LF
    bool save(const QString& path) const;

private:
    // Index of the section's header line, or -1.
    int findSection(const QString& section) const;
    // Index of the key's line inside the section starting at `header`, or -1.
    int findKey(int header, const QString& key) const;
    int sectionEnd(int header) const;  // the line after the section's last line

    QStringList m_lines;
    bool m_endsWithLineBreak = false;
};

// The profile-string operations every part of the player goes through.
//
// ReadIni returns at most kIniValueLimit characters of the value (longer values are
// cut), an empty text for a missing file, section or key.
inline constexpr int kIniValueLimit = 127;
QString ReadIni(const QString& section, const QString& key, const QString& file);
// Creates the file, section or key as needed; fails silently (false) when the folder
// is missing or the file cannot be written.
bool WriteIni(const QString& section, const QString& key, const QString& value, const QString& file);
bool WriteIni(const QString& section, const QString& key, int value, const QString& file);
bool WriteIni(const QString& section, const QString& key, double value, const QString& file);
// The text a fractional number is written as: the shortest decimal form that reads back
// as the same number ("2.5", "0.1", "3").
QString iniNumberText(double value);
bool RemoveIniSection(const QString& section, const QString& file);

// The number at the start of a text (blanks, an optional sign, digits and one decimal
// point; reading stops at the first other character), rounded to the nearest integer
// with halves to the even neighbour, and held to the 32-bit range. No number gives 0.
int IniNumber(const QString& text);
// ReadIni followed by IniNumber.
int ReadIniNumber(const QString& section, const QString& key, const QString& file);

}  // namespace sonelle
