/*
 * Chains the two local finders with the picture decoder. The finder of each step decides whether
 * that step applies, and the source is set before decoding, so it is kept even when the picture
 * comes back null.
 */
#include "cover/find_cover_art.h"

#include "cover/embedded_picture.h"
#include "cover/folder_picture.h"
#include "cover/picture_decode.h"

namespace sonelle {

CoverArt FindCoverArt(QByteArrayView id3v2Block, const QString& folder, const QString& album,
                      const QString& artist, QSize scaledTo)
{
    CoverArt art;
    if (const EmbeddedPicture embedded = FindEmbeddedPicture(id3v2Block); embedded.found) {
        art.source = CoverSource::Embedded;
        // Copied because embedded.data only views id3v2Block, which the result may outlive.
        art.encoded = embedded.data.toByteArray();
        art.picture = LoadPictureFromBytes(embedded.data, scaledTo);
        return art;
    }
    if (const QString file = FindFolderPicture(folder, album, artist); !file.isEmpty()) {
        art.source = CoverSource::Folder;
        art.file = file;
        art.picture = LoadPictureFromPath(file, scaledTo);
    }
    return art;
}

}  // namespace sonelle
