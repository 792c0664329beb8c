#pragma once

#include "cover/cover_art.h"

#include <QByteArrayView>
#include <QSize>
#include <QString>

namespace sonelle {

// The local steps of the cover lookup for a file that starts playing:
//   1. the embedded picture of its ID3v2 tag block (`id3v2Block`, tag kind 1 of the
//      stream; empty when it has none). An APIC frame ends the lookup, also when its
//      data do not decode: the result is Embedded, perhaps without a picture;
//   2. else, when `folder` is not empty, the folder picture of FindFolderPicture: the
//      result is Folder with its `file`, perhaps without a picture when it does not
//      decode;
//   3. else the result is None: nothing local, the web search comes next.
// Pictures are decoded at `scaledTo` when it is valid. Reads files: run it on a worker.
CoverArt FindCoverArt(QByteArrayView id3v2Block, const QString& folder, const QString& album,
                      const QString& artist, QSize scaledTo = {});

}  // namespace sonelle
