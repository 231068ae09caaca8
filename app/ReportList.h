#pragma once

#include <QString>
#include <QTreeWidget>

#include <cstdint>
#include <initializer_list>

namespace korvex::app {

struct ReportColumn {
    const char* header;
    int width;
    Qt::Alignment alignment;
};

// A report list of text cells with fixed columns. Rows count from 0; -1 means no row.
// Touch it on the window's thread only.
class ReportList : public QTreeWidget {
    Q_OBJECT

public:
    ReportList(std::initializer_list<ReportColumn> columns, QWidget* parent = nullptr);

    // Appends an empty row and returns its index.
    int InsertRow();
    // A key that names a row for as long as it exists, whatever is inserted or cleared meanwhile.
    std::uint64_t RowKey(int row) const;
    // The row a key names now; -1 once the row is gone.
    int RowOfKey(std::uint64_t key) const;
    void SetCell(int row, int column, const QString& text);
    QString Cell(int row, int column) const;
    int RowCount() const;
    // The selected row, -1 when none.
    int CurrentRow() const;
    void DeleteAllRows();

signals:
    // A double-click, with the row under the pointer (-1 on an empty area).
    void RowDoubleClicked(int row);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QList<Qt::Alignment> alignments_;
    std::uint64_t nextRowKey_ = 1;
};

}  // namespace korvex::app
