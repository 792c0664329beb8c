#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace sonelle {

// FolderPathTable: the folder path of every node of the folder tree, by index. A node
// keeps its index as its item parameter. Indices 0..255 belong to the root's children
// (0 the documents folder, 1 and up the drives); every other node gets the next index
// past the end, so the table only grows while the player runs, apart from resetRoot().
// Paths end with the separator. The node a record belongs to is an opaque pointer of the
// tree; a record whose node was removed (its parent was read again) is stale and is never
// found again. UI thread only.
class FolderPathTable {
public:
    static constexpr int kRootSlots = 256;

    // Sizes the table to 0..255 empty records: the root's children are being rebuilt.
    void resetRoot();
    // The record at `index` (0..255) for a child of the root.
    void set(int index, const QString& path, const void* node);
    // A new record past the end; gives its index (the first one 256).
    int append(const QString& path, const void* node);
    // The node of the record was removed: the record stays, stale.
    void forget(int index);

    int size() const { return int(m_records.size()); }
    // The stored path, empty for an index outside the table.
    QString path(int index) const;
    // The node of a live record, null for a stale, empty or unknown one.
    const void* node(int index) const;
    // FindNodeByPath: the first live record, from index 0, whose path equals `path`
    // exactly (letter case kept); -1 when there is none.
    int find(const QString& path) const;

private:
    struct Record {
        QString path;
        const void* node = nullptr;
    };
    std::vector<Record> m_records;
};

// The prefixes of a folder path that end at a separator, shortest first, the path itself
// last: "/a/b/" gives "/", "/a/", "/a/b/". A path without a final separator gets one
// first; a relative or empty path gives none.
QStringList PathPrefixes(const QString& path);

}  // namespace sonelle
