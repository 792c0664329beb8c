#pragma once

#include <QString>

class QIODevice;

namespace sonelle {

// Where the tags the writer replaces lie in a file, in bytes. Audio data is everything
// from `leading` up to `fileBytes - id3v1 - ape`.
//
// leading: an ID3v2 tag at the start: "ID3", version, revision, flags, then a syncsafe
//   size (4 x 7 bits, most significant first); the tag takes size + 10 bytes. A v2.4
//   footer is not counted.
// id3v1: 128 when the last 128 bytes begin with "TAG", else 0.
// ape: an APEv2 tag in front of the ID3v1 tag (or at the end): a 32-byte footer
//   "APETAGEX", version, size (items + footer, little-endian), count, flags, 8 reserved;
//   counted (size + 32) only when its 32-byte header is present as well, so a tag
//   without header stays in the file.
//
// A tag whose size cannot be right is taken as absent, so that no audio byte is ever cut
// away: an ID3v2 or APEv2 size that claims more bytes than the file holds, and an ID3v2
// size that reaches into the trailing tags.
struct TagSpans {
    qint64 fileBytes = 0;
    qint64 leading = 0;
    qint64 id3v1 = 0;
    qint64 ape = 0;

    qint64 audioStart() const { return leading; }
    qint64 audioEnd() const { return fileBytes - id3v1 - ape; }
};

// Measures an open, readable, seekable device. Read errors count as "no tag".
TagSpans MeasureTags(QIODevice& device);
// The same for a file; a file that cannot be read gives all zeros.
TagSpans MeasureTags(const QString& path);

// Bytes of the leading ID3v2 tag, header included; 0 when there is none.
qint64 LeadingTagLength(const QString& path);

struct TrailingTags {
    qint64 id3v1Bytes = 0;  // 0 or 128
    qint64 apeBytes = 0;    // 0, or APEv2 size + 32
};
TrailingTags TrailingTagLength(const QString& path);

}  // namespace sonelle
