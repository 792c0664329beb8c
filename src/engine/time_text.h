#pragma once

#include <QByteArray>
#include <QString>

namespace sonelle::engine {

// "m:ss": the seconds rounded to a whole number (halves to even), minutes without
// leading zeros: 0:05, 12:34, 75:00. Negative or invalid seconds count as 0.
QString FormatTime(double seconds);

// "h:mm:ss" from one hour on, else as FormatTime: 3:07, 1:02:03.
QString FormatDuration(double seconds);

// The UTF-16 text at `address` up to its first NUL; empty for nullptr.
QString TextAt(const char16_t* address);

// The bytes at `address` up to the first NUL (a tag entry); empty for nullptr. Callers
// decode them as UTF-8.
QByteArray TextAt(const char* address);

}  // namespace sonelle::engine
