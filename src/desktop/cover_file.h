#pragma once

#include <QString>

namespace sonelle {
struct CoverArt;
}

namespace sonelle::desktop {

// The cover of the playing song as a file other programs can show (MPRIS mpris:artUrl).
// A picture from the song's folder is used where it lies; a picture from the tag or the
// web is written to `folder` (the user's runtime folder), named after a hash of its
// bytes so a new picture gets a new address, and the one written before is removed.
// The last file written is removed when the object ends. Window thread.
class CoverFile {
public:
    explicit CoverFile(QString folder);
    ~CoverFile();
    CoverFile(const CoverFile&) = delete;
    CoverFile& operator=(const CoverFile&) = delete;

    // The file that shows `art`; empty when it has no picture or it could not be written.
    QString publish(const CoverArt& art);

private:
    void removeWritten();

    QString m_folder;
    QString m_written;  // the file this object wrote last, or empty
};

// Where CoverFile keeps its pictures: "sonelle" in the runtime folder (XDG_RUNTIME_DIR),
// made private to the user; empty when there is none.
QString coverFolder();

}  // namespace sonelle::desktop
