#pragma once

#include <QByteArray>
#include <QString>

namespace sonelle::testing {

QByteArray readBytes(const QString& path);
bool writeBytes(const QString& path, const QByteArray& bytes);

// A file of `size` bytes that takes no room on disk (a hole, all zero bytes): for sizes
// a reader must refuse before it allocates.
bool makeSparseFile(const QString& path, qint64 size, const QByteArray& start = {});

// FE FF and the text as UTF-16BE: "Unicode (big-endian)" text as editors save it.
QByteArray utf16BeWithMark(const QString& text);

// The most memory this process has held resident so far, in bytes. Readers that must
// not allocate by an outside size are checked by its growth across the call: a refused
// multi-gigabyte read grows it by nothing like that much.
qint64 peakResidentBytes();

}  // namespace sonelle::testing
