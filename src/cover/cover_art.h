#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUrl>

namespace sonelle {

// Where the picture of a song came from.
enum class CoverSource {
    None,      // nothing found (or, from FindCoverArt, nothing local: the web step is next)
    Embedded,  // the APIC frame of the song's ID3v2 tag
    Folder,    // a picture file in the song's folder
    Web,       // the first picture of the image search page
};

// The result of a cover lookup. `picture` is null when nothing was found or the bytes
// found could not be decoded; the other fields still say what was tried, so that a
// caller that wants the cover as a file (the desktop's media controls) can use it.
struct CoverArt {
    CoverSource source = CoverSource::None;
    QImage picture;      // decoded (at the size the lookup was asked for), or null
    QString file;        // Folder: the picture file's path
    QUrl address;        // Web: the picture's address
    QByteArray encoded;  // Embedded and Web: the picture's bytes as stored or sent

    bool hasPicture() const { return !picture.isNull(); }
};

}  // namespace sonelle
