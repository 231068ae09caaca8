#pragma once

#include "app/ReportModel.h"

#include <QString>
#include <QTreeView>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvex::app {

struct ReportColumn {
    const char* header;
    int width;
    Qt::Alignment alignment;
};

// A report list of text cells with fixed columns, over a model that holds a million rows in a few
// hundred megabytes. Rows count from 0; -1 means no row. Touch it on the window's thread only.
class ReportList : public QTreeView {
    Q_OBJECT

public:
    // `hiddenCells`: cells each row keeps after its columns without showing them (ReportModel).
    ReportList(std::initializer_list<ReportColumn> columns, QWidget* parent = nullptr, int hiddenCells = 0);

    // Appends a row of UTF-8 cells (missing cells are empty) and returns its index. It can be read
    // at once; the view shows it within ReportModel::kPublishIntervalMs.
    int InsertRow(const std::vector<std::string>& cells = {});
    // Appends rows of cells in one go (missing cells are empty).
    void AppendRows(const std::vector<std::vector<std::string>>& rows);
    // A key that names a row for as long as it exists, whatever is inserted or cleared meanwhile.
    std::uint64_t RowKey(int row) const;
    // The row a key names now; -1 once the row is gone.
    int RowOfKey(std::uint64_t key) const;
    void SetCell(int row, int column, const QString& text);
    // Several UTF-8 cells of a row, repainted once.
    void SetCells(int row, const ReportModel::Cells& cells);
    QString Cell(int row, int column) const;
    // The cell as UTF-8, without a QString in between.
    std::string CellText(int row, int column) const;
    // Several cells of a row at once (ReportModel::ReadCells): views that hold until the list changes.
    void ReadCells(int row, std::span<const int> columns, std::vector<std::string_view>& cells) const;
    // Whether any row holds `text` in that column.
    bool HoldsCell(int column, std::string_view text) const;
    int RowCount() const;
    // The rows, hidden cells included, as they are now (ReportModel::Snapshot).
    ReportSnapshot Snapshot();
    int ColumnCount() const;
    QString HeaderText(int column) const;
    Qt::Alignment HeaderAlignment(int column) const;
    // Where a row is drawn in the viewport; empty for a row outside the list. Like SelectRow, it
    // first hands the view the rows still waiting for it.
    QRect RowRect(int row) const;
    // The selected row, -1 when none.
    int CurrentRow() const;
    void SelectRow(int row);
    void DeleteAllRows();

signals:
    // A double-click, with the row under the pointer (-1 on an empty area).
    void RowDoubleClicked(int row);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    ReportModel* model_;
};

}  // namespace korvex::app
