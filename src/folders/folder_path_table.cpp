/*
 * Keeps pairs of path and node pointer in one vector, where the position is the index the tree
 * holds. No record is erased singly, so an index stays good until resetRoot() replaces the lot;
 * forget() only nulls the node, which is what makes find() pass the record over.
 */
#include "folders/folder_path_table.h"

#include "core/path_ops.h"

namespace sonelle {

void FolderPathTable::resetRoot()
{
    // Records past 255 go as well, so the next append() gives 256 again.
    m_records.assign(kRootSlots, Record{});
}

void FolderPathTable::set(int index, const QString& path, const void* node)
{
    if (index < 0 || index >= kRootSlots)
        return;
    if (m_records.size() < size_t(kRootSlots))
        m_records.resize(kRootSlots);
    m_records[size_t(index)] = Record{path, node};
}

int FolderPathTable::append(const QString& path, const void* node)
{
    // Without this, an append() before any resetRoot() would hand out an index of the root's
    // range.
    if (m_records.size() < size_t(kRootSlots))
        m_records.resize(kRootSlots);
    m_records.push_back(Record{path, node});
    return int(m_records.size()) - 1;
}

void FolderPathTable::forget(int index)
{
    if (index >= 0 && index < size())
        m_records[size_t(index)].node = nullptr;
}

QString FolderPathTable::path(int index) const
{
    return index >= 0 && index < size() ? m_records[size_t(index)].path : QString();
}

const void* FolderPathTable::node(int index) const
{
    return index >= 0 && index < size() ? m_records[size_t(index)].node : nullptr;
}

int FolderPathTable::find(const QString& path) const
{
    for (size_t i = 0; i < m_records.size(); ++i) {
        const Record& record = m_records[i];
        if (record.node && record.path == path)
            return int(i);
    }
    return -1;
}

QStringList PathPrefixes(const QString& path)
{
    QStringList prefixes;
    if (!path.startsWith(kPathSeparator))
        return prefixes;
    const QString whole = WithBackslash(path);
    // The search restarts one past the last hit, or it would find the same separator forever.
    for (qsizetype at = whole.indexOf(kPathSeparator); at >= 0; at = whole.indexOf(kPathSeparator, at + 1))
        prefixes << whole.left(at + 1);
    return prefixes;
}

}  // namespace sonelle
