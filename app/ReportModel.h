#pragma once

#include "app/ReportRows.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvex::app {

// The rows of a report list: text cells under fixed columns, rows appended at the end or all
// removed. A list holds a million rows, so a row is one block of UTF-8 (the cells' lengths, then
// their bytes) instead of an object per cell; a cell becomes a QString only when it is shown or
// read. Rows count from 0. Touch it on the window's thread only.
//
// A view re-lays out and repaints everything it shows for every insertion, and shaping the texts
// (emoji above all) costs milliseconds, so rows appended one by one reach views at most every
// kPublishIntervalMs: with the first append once that much time has passed since the last hand-over,
// or when appends have paused that long. Everything but the views' side (rowCount, index, data)
// sees a row from its append on.
class ReportModel : public QAbstractTableModel {
    Q_OBJECT

public:
    struct Column {
        QString header;
        Qt::Alignment alignment;
    };
    // Cells of one row by column, as UTF-8.
    using Cells = std::vector<std::pair<int, std::string>>;

    static constexpr int kPublishIntervalMs = 100;

    // `hiddenCells`: cells a row holds after its columns that no view shows (what the row belongs to).
    explicit ReportModel(std::vector<Column> columns, QObject* parent = nullptr, int hiddenCells = 0);

    // Appends a row of cells (missing cells are empty) and returns its index.
    int AppendRow(const std::vector<std::string>& cells = {});
    // Appends rows of cells at once (missing cells are empty): one notice to the view for all of
    // them, rows still waiting included.
    void AppendRows(const std::vector<std::vector<std::string>>& rows);
    // Hands the rows that wait to the views now, for a caller that is about to use a view's side.
    void PublishPendingRows();
    // A key that names a row for as long as it exists, whatever is appended or cleared meanwhile.
    std::uint64_t RowKey(int row) const;
    // The row a key names now; -1 once the row is gone.
    int RowOfKey(std::uint64_t key) const;
    void SetCell(int row, int column, std::string_view utf8);
    // Several cells of a row at once, hidden ones too: one notice to the view for the row. Cells
    // outside the row are left out.
    void SetCells(int row, const Cells& cells);
    // The cell's UTF-8 text, a hidden one too; empty for a cell outside the list.
    std::string CellText(int row, int column) const;
    // Several cells of a row (hidden ones too) read at once, as views of the model's own bytes that
    // hold until the model next changes: for a pass over every row that reads a few cells of each.
    // A cell outside the list is empty.
    void ReadCells(int row, std::span<const int> columns, std::vector<std::string_view>& cells) const;
    int RowCount() const { return rows_.Count(); }
    // The rows as they are now, for reading elsewhere while the list goes on changing.
    ReportSnapshot Snapshot();
    void RemoveAllRows();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<std::string_view> Decode(const ReportRow& row) const;
    // A cell of a row: a shown one, or with `hidden` a hidden one too.
    bool Valid(int row, int column, bool hidden = false) const;
    void SchedulePublishing();

    std::vector<Column> columns_;
    std::size_t cellCount_;  // the columns and the hidden cells after them
    ReportRows rows_;  // keys ascending: rows are only ever appended
    std::uint64_t nextRowKey_ = 1;
    int published_ = 0;  // rows_[0, published_) are the rows the views were told of
    QTimer publishTimer_;
    QElapsedTimer sincePublished_;  // invalid until the first rows were handed over
};

}  // namespace korvex::app
