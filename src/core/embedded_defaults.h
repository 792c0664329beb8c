#pragma once

#include <QByteArray>
#include <QString>

namespace sonelle {

// Names of the default files carried inside the player.
inline constexpr char kSettingsResource[] = "SETTING";     // Setting/Setting.ini
inline constexpr char kPresetsResource[] = "FILEFILTERS";  // Setting/EQPresets.ini

// The bytes of an embedded default file (UTF-16LE with byte-order mark, CR LF lines,
// no line end after the last line); empty for an unknown name.
QByteArray defaultResource(const QString& name);

// Writes the embedded file `name` to `path`, replacing whatever is there. False when
// the name is unknown or the file cannot be written (the old file is then untouched).
bool WriteResourceFile(const QString& name, const QString& path);

}  // namespace sonelle
