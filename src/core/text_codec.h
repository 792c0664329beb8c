#pragma once

#include <QByteArrayView>
#include <QString>

namespace sonelle {

class SettingsStore;

// The code page of text files that are not UTF-8 (playlists, CUE sheets, lyrics made on
// Traditional-Chinese systems). Stored as [Setting] CodePage; CP950 is glibc's name of
// Big5 with the Microsoft extensions.
inline constexpr char kDefaultCodePage[] = "CP950";

// The code page [Setting] CodePage names, or kDefaultCodePage when the key is missing or
// empty. The owners of the readers (lyrics, playlists, CUE sheets, stream titles) ask it
// when they read, so a changed setting holds from the next file on.
QString codePageSetting(const SettingsStore& settings);

// The lenient UTF-8 decoder of playlists, CUE sheets, lyrics and stream headers, byte by
// byte:
// - a lead byte from 0xC0 / 0xE0 / 0xF0 / 0xF8 / 0xFC opens a sequence of 2 / 3 / 4 / 5 /
//   6 bytes; its value is the lead's low bits followed by the low six bits of each
//   following byte, which are taken as they come (not checked for the 10xxxxxx form);
// - a value below 0x10000 becomes one UTF-16 unit, one up to 0x10FFFF a surrogate pair;
//   a larger one names no character and is dropped;
// - a sequence cut by the end of the bytes ends the text;
// - any byte below 0xC0 outside a sequence is the character of the same code, so a stray
//   0x80..0xBF becomes U+0080..U+00BF.
QString FromUtf8(QByteArrayView bytes);

// Strict check: well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF, no cut sequence).
bool isValidUtf8(QByteArrayView bytes);

// Bytes in the named code page through iconv. A byte that is not valid there becomes
// U+FFFD and decoding goes on with the next byte; a sequence cut by the end gives one
// U+FFFD. A code page iconv does not know is replaced by kDefaultCodePage.
QString fromCodePage(QByteArrayView bytes, const QString& codePage);

// The one conversion point for text without a byte-order mark ("ANSI" text): text that is
// valid UTF-8 (the system encoding) is UTF-8, after an EF BB BF mark when there is one;
// anything else is read in `codePage`.
QString fromAnsiText(QByteArrayView bytes, const QString& codePage = QString::fromLatin1(kDefaultCodePage));

}  // namespace sonelle
