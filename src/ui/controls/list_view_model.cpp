/*
 * Supplies a view with rows that are either stored here or asked for through virtualText. Two
 * counts drive it: m_total grows with each appendRow, while m_announced, which rowCount reports,
 * catches up in flush. Operations that remove rows or insert columns flush first, so that the
 * view's picture and the model agree before the change is announced. The accessors check against
 * m_total and therefore also reach rows the view does not know yet.
 */
#include "ui/controls/list_view_model.h"

namespace sonelle {

ListViewModel::ListViewModel(bool isVirtual, QObject* parent)
    : QAbstractTableModel(parent), m_virtual(isVirtual)
{
}

int ListViewModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : m_announced;
}

int ListViewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ListViewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignment(index.column()));
    default:
        return {};
    }
}

QVariant ListViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= int(m_columns.size()))
        return {};
    if (role == Qt::DisplayRole)
        return m_columns[size_t(section)].title;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(alignment(section) | Qt::AlignVCenter);
    return {};
}

int ListViewModel::appendRow(const QString& text, int image)
{
    if (!m_virtual) {
        Row row;
        // At least one cell, so that texts[0] exists even before any column does.
        row.texts.resize(std::max<size_t>(1, m_columns.size()));
        row.texts[0] = text;
        row.image = image;
        m_rows.push_back(std::move(row));
    }
    return m_total++;
}

void ListViewModel::flush()
{
    if (m_total == m_announced)
        return;
    // The range is inclusive: with 3 rows announced and 10 in total, rows 3 to 9 are inserted.
    // m_announced may change only between the begin and end calls.
    beginInsertRows({}, m_announced, m_total - 1);
    m_announced = m_total;
    endInsertRows();
}

bool ListViewModel::removeRow(int row)
{
    // Makes both counts equal, so the row is known to the view and both can drop by one below.
    flush();
    if (row < 0 || row >= m_total)
        return false;
    beginRemoveRows({}, row, row);
    if (!m_virtual)
        m_rows.erase(m_rows.begin() + row);
    --m_total;
    --m_announced;
    endRemoveRows();
    return true;
}

void ListViewModel::clear()
{
    // A reset also covers appended rows that were never announced; the columns stay.
    beginResetModel();
    m_rows.clear();
    m_total = m_announced = 0;
    endResetModel();
}

QString ListViewModel::text(int row, int column) const
{
    if (row < 0 || row >= m_total || column < 0 || column >= int(m_columns.size()))
        return {};
    if (m_virtual)
        return virtualText ? virtualText(row, column) : QString();
    const Row& r = m_rows[size_t(row)];
    // A row may hold fewer cells than there are columns; the lacking ones read as empty.
    return size_t(column) < r.texts.size() ? r.texts[size_t(column)] : QString();
}

void ListViewModel::setText(int row, int column, const QString& text)
{
    if (m_virtual || row < 0 || row >= m_total || column < 0 || column >= int(m_columns.size()))
        return;
    Row& r = m_rows[size_t(row)];
    if (r.texts.size() <= size_t(column))
        r.texts.resize(size_t(column) + 1);
    r.texts[size_t(column)] = text;
    // A row not yet announced needs no signal: the view reads its text after the flush.
    if (row < m_announced)
        emit dataChanged(index(row, column), index(row, column), {Qt::DisplayRole});
}

int ListViewModel::image(int row) const
{
    return !m_virtual && row >= 0 && row < m_total ? m_rows[size_t(row)].image : -1;
}

bool ListViewModel::checked(int row) const
{
    return !m_virtual && row >= 0 && row < m_total && m_rows[size_t(row)].checked;
}

void ListViewModel::setChecked(int row, bool checked)
{
    if (!m_virtual && row >= 0 && row < m_total)
        m_rows[size_t(row)].checked = checked;
}

void ListViewModel::insertColumn(int index, const Column& column)
{
    flush();
    index = std::clamp(index, 0, int(m_columns.size()));
    beginInsertColumns({}, index, index);
    m_columns.insert(m_columns.begin() + index, column);
    for (Row& row : m_rows) {
        // Cells right of the new column move along with it: {a, b} with a column inserted at 1
        // becomes {a, empty, b}. A row too short to reach the index has nothing to move.
        if (row.texts.size() >= size_t(index))
            row.texts.insert(row.texts.begin() + index, QString());
    }
    endInsertColumns();
}

Qt::Alignment ListViewModel::alignment(int column) const
{
    if (column < 0 || column >= int(m_columns.size()))
        return Qt::AlignLeft;
    switch (m_columns[size_t(column)].alignment) {
    case 1: return Qt::AlignRight;
    case 2: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
    }
}

}  // namespace sonelle
