#pragma once

#include <QByteArray>
#include <QString>

namespace sonelle {

// Replaces the file at `path` with `bytes`: they are written whole to a temporary file
// in the same folder, which is then renamed over the target. A crash or a full disk
// leaves either the old file or the new one, never half of one. Fails (false, nothing
// changed) when the folder is missing or not writable, or the existing file is
// read-only.
bool writeFileAtomically(const QString& path, const QByteArray& bytes);

}  // namespace sonelle
