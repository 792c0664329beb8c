#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <functional>
#include <vector>

namespace sonelle {

// The rows and columns behind a clsListView.
//
// A stored list keeps the texts of every cell; a virtual list keeps only its row count
// and asks `virtualText` for the text of a cell when it is needed. Rows added with
// `appendRows` are announced to the view in batches (`flush`), so a list can grow by a
// million rows without a million insert notifications. UI thread only.
class ListViewModel : public QAbstractTableModel {
public:
    struct Column {
        QString title;
        int alignment = 0;  // 0 left, 1 right, 2 centre
    };

    explicit ListViewModel(bool isVirtual, QObject* parent = nullptr);

    bool isVirtual() const { return m_virtual; }
    // Asked for the text of a cell of a virtual list.
    std::function<QString(int row, int column)> virtualText;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Rows, including those not yet announced to the view.
    int totalRows() const { return m_total; }
    // Appends a row (its first cell `text` in a stored list); returns its index. The view
    // learns of it at the next flush().
    int appendRow(const QString& text, int image);
    // Tells the view of the rows appended since the last flush.
    void flush();
    bool removeRow(int row);
    void clear();

    QString text(int row, int column) const;
    void setText(int row, int column, const QString& text);
    int image(int row) const;
    bool checked(int row) const;
    void setChecked(int row, bool checked);

    void insertColumn(int index, const Column& column);
    const std::vector<Column>& columns() const { return m_columns; }
    Qt::Alignment alignment(int column) const;

private:
    struct Row {
        std::vector<QString> texts;
        int image = -1;
        bool checked = false;
    };

    bool m_virtual;
    int m_announced = 0;  // rows the view knows of
    int m_total = 0;
    std::vector<Row> m_rows;  // stored lists only
    std::vector<Column> m_columns;
};

}  // namespace sonelle
