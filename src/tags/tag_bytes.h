#pragma once

#include "tags/tag_fields.h"

#include <QByteArray>

namespace sonelle {

// The exact bytes of the tags the writer puts into a file, as pure functions.
//
// ID3v2 (version 3 or 4): header "ID3", version, 0x00 revision, 0x00 flags, syncsafe tag
// size (all bytes after the header: frames plus 2 closing zero bytes); then the frames of
// the non-empty fields in the order TALB Album, TPE1 Artist, TPE2 AlbumArtist, COMM
// Comment, TCOM AlbumArtist, TCON Genre, TIT2 Title, TRCK Track, USLT Lyrics, and
// TDRC (v2.4) or TYER (v2.3) Year; then 0x00 0x00.
//  v2.4 frame: id, syncsafe payload size, flags 00 00. Text frames: 0x03 + UTF-8;
//   TRCK and TDRC: 0x00 + the text when it is plain ASCII, else 0x03 + UTF-8;
//   COMM and USLT: 0x03, "chi", empty descriptor 0x00, UTF-8 text with CR LF kept.
//  v2.3 frame: id, big-endian 32-bit payload size, flags 00 00. Text frames: 0x01, FF FE,
//   UTF-16LE; COMM and USLT: 0x01, "chi", descriptor FF FE 00 00, FF FE, UTF-16LE text
//   with CR LF written as LF.
// Texts carry no terminator. UTF-8 is standard UTF-8: a character beyond U+FFFF is one
// 4-byte sequence.
QByteArray buildId3v2Tag(const TagFields& fields, int version);

// APEv2, written behind the audio data: a 32-byte header ("APETAGEX", version 2000,
// size = item bytes + 32, item count, flags 0xA0000000, 8 zero bytes), the items of the
// non-empty fields in the order Album, Album Artist, Artist, Comment, Genre, Title,
// Track, Year (each: value length, flags 0, ASCII key, 0x00, UTF-8 value), and a 32-byte
// footer like the header with flags 0x80000000. All numbers little-endian. No lyrics.
QByteArray buildApeTag(const TagFields& fields);

// A syncsafe 28-bit number: four bytes of 7 bits each, most significant first.
QByteArray syncsafe(quint32 value);

}  // namespace sonelle
