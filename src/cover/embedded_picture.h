#pragma once

#include <QByteArrayView>

namespace sonelle {

// What an ID3v2 tag block says about an embedded picture.
struct EmbeddedPicture {
    // The tag holds an APIC frame with a non-zero size: the lookup ends with this frame,
    // whatever its data decode to (a damaged frame gives empty `data`).
    bool found = false;
    QByteArrayView data;  // the picture bytes; always inside the block that was read
};

// Reads the first APIC frame of an ID3v2 tag block (the 10-byte header and the body, as
// the audio library returns it for tag kind 1), by these byte rules:
//   - the block starts with "ID3" and its major version (byte 3) is at most 4;
//   - the body is the syncsafe size of bytes 6-9, following the header (cut at the
//     block's end);
//   - the first "APIC" anywhere in the body is the frame; the 4 bytes after it are its
//     size, big-endian with the top bit ignored (also in v2.4, whose sizes are really
//     syncsafe); 2 flag bytes follow, then the payload;
//   - the payload's encoding byte, MIME type up to and including its NUL, picture-type
//     byte and description up to and including the next NUL are skipped; the picture is
//     the rest of the frame, cut at the body's end.
// No tag, a zero tag size, no "APIC" or a zero frame size: not found (the folder step
// is next). A frame whose header or skipped fields run past the body is found with no
// data. A UTF-16 description ends at its first zero byte, so its data start with the
// second one and decode to nothing, as in the players this format comes from.
//
// Pure; never reads outside `block`.
EmbeddedPicture FindEmbeddedPicture(QByteArrayView block);

}  // namespace sonelle
