#pragma once

#include "core/time_text.h"

#include <QByteArray>
#include <QString>

namespace sonelle::engine {

// The time texts live in core, below the playlists that show them too.
using sonelle::FormatDuration;
using sonelle::FormatTime;

// The UTF-16 text at `address` up to its first NUL; empty for nullptr.
QString TextAt(const char16_t* address);

// The bytes at `address` up to the first NUL (a tag entry); empty for nullptr. Callers
// decode them as UTF-8.
QByteArray TextAt(const char* address);

}  // namespace sonelle::engine
