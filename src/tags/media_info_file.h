#pragma once

#include <QString>

namespace sonelle {

// One MediaInfo handle for one file, released when the object goes out of scope: the
// library is used in the fixed sequence New, Open, Get..., Close, Delete, and no handle
// outlives the reading of one file. Used on any one thread at a time.
class MediaInfoFile {
public:
    explicit MediaInfoFile(const QString& path);
    ~MediaInfoFile();
    MediaInfoFile(const MediaInfoFile&) = delete;
    MediaInfoFile& operator=(const MediaInfoFile&) = delete;

    // True when MediaInfo recognised the file.
    bool isOpen() const { return m_open; }

    // A field of the general stream (stream 0) as text, looked up by name; empty when
    // the field is missing or the file is not open.
    QString general(const QString& name) const;

private:
    void* m_handle = nullptr;
    bool m_open = false;
};

}  // namespace sonelle
