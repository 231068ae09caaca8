/*
 * Holds the rows in encoded form and tells the views of new ones in batches. RowCount() counts all
 * rows, while rowCount() reports the published ones; the two differ while appended rows wait. A
 * single append is published at once or left to a timer, a bulk append is published directly.
 * Reading decodes a row into views of its bytes, and writing decodes it, replaces cells and
 * encodes the whole row again.
 */
#include "app/ReportModel.h"

#include <algorithm>

namespace korvex::app {

// cellCount_ is taken from columns_, which is declared before it and so already filled; the
// parameter has been moved from by then. Five columns and two hidden cells give seven cells per
// row, 0 to 4 shown and 5 and 6 hidden. A negative hiddenCells counts as 0.
ReportModel::ReportModel(std::vector<Column> columns, QObject* parent, int hiddenCells)
    : QAbstractTableModel(parent),
      columns_(std::move(columns)),
      cellCount_(columns_.size() + static_cast<std::size_t>(std::max(0, hiddenCells)))
{
    publishTimer_.setSingleShot(true);
    connect(&publishTimer_, &QTimer::timeout, this, &ReportModel::PublishPendingRows);
}

// The views point into the row's own string, so they end when that string is changed, moved or
// destroyed.
std::vector<std::string_view> ReportModel::Decode(const ReportRow& row) const
{
    std::vector<std::string_view> cells;
    DecodeCells(row.cells, cellCount_, cells);
    return cells;
}

bool ReportModel::Valid(int row, int column, bool hidden) const
{
    const std::size_t cells = hidden ? cellCount_ : columns_.size();
    return row >= 0 && row < RowCount() && column >= 0 && static_cast<std::size_t>(column) < cells;
}

int ReportModel::AppendRow(const std::vector<std::string>& cells)
{
    std::vector<std::string_view> row(cellCount_);
    // Cells beyond cellCount_ are dropped, and those not given stay empty, so each row is encoded
    // with the same number of cells.
    for (std::size_t column = 0; column < row.size() && column < cells.size(); ++column)
        row[column] = cells[column];
    rows_.Append({nextRowKey_++, EncodeCells(row)});
    SchedulePublishing();
    return RowCount() - 1;
}

void ReportModel::AppendRows(const std::vector<std::vector<std::string>>& rows)
{
    std::vector<std::string_view> cells(cellCount_);
    for (const std::vector<std::string>& row : rows) {
        // The buffer serves all rows, so the cells a short row lacks are emptied here; otherwise
        // they would keep the texts of the row before.
        for (std::size_t column = 0; column < cells.size(); ++column)
            cells[column] = column < row.size() ? std::string_view(row[column]) : std::string_view();
        rows_.Append({nextRowKey_++, EncodeCells(cells)});
    }
    PublishPendingRows();
}

// Say rows were published at 0 ms. An append at 30 ms starts the timer, one at 60 ms starts it
// afresh, and one at 105 ms publishes all three itself. If nothing had followed the append at 60
// ms, the timer would have done it at about 160 ms.
void ReportModel::SchedulePublishing()
{
    // Handed over with an append rather than by the timer where possible: the view then lays out
    // and paints while the worker that appended goes on, instead of when it next waits for the window.
    if (!sincePublished_.isValid() || sincePublished_.elapsed() >= kPublishIntervalMs)
        PublishPendingRows();
    else
        publishTimer_.start(kPublishIntervalMs);
}

void ReportModel::PublishPendingRows()
{
    publishTimer_.stop();
    if (published_ == RowCount())
        return;
    // Qt wants the last row inclusive: with 40 published and 43 present this announces 40 to 42.
    // published_ has to change between begin and end, because the views ask rowCount() again after
    // the end.
    beginInsertRows({}, published_, RowCount() - 1);
    published_ = RowCount();
    endInsertRows();
    sincePublished_.start();
}

std::uint64_t ReportModel::RowKey(int row) const
{
    // Keys start at 1, so 0 can stand for no row.
    return row >= 0 && row < RowCount() ? rows_.At(row).key : 0;
}

int ReportModel::RowOfKey(std::uint64_t key) const
{
    return rows_.Find(key);
}

void ReportModel::SetCell(int row, int column, std::string_view utf8)
{
    SetCells(row, {{column, std::string(utf8)}});
}

void ReportModel::SetCells(int row, const Cells& cells)
{
    if (row < 0 || row >= RowCount())
        return;
    // If a column is given twice, the later text wins.
    std::vector<std::string_view> decoded = Decode(rows_.At(row));
    int first = columnCount();
    int last = -1;
    bool changed = false;
    for (const auto& [column, text] : cells) {
        if (!Valid(row, column, true))
            continue;
        decoded[static_cast<std::size_t>(column)] = text;
        changed = true;
        // Hidden cells are stored but do not widen the range to repaint. With five columns,
        // changes to cells 1, 3 and 6 announce 1 to 3; a change to 6 alone announces nothing.
        if (column >= columnCount())
            continue;
        first = std::min(first, column);
        last = std::max(last, column);
    }
    // Leaving here also spares a frozen block from being copied for nothing.
    if (!changed)
        return;
    // Encoded before the row is made writable: the texts may be views into the frozen block.
    std::string encoded = EncodeCells(decoded);
    rows_.Writable(row).cells = std::move(encoded);
    // A row the views do not know yet is drawn with its cells once it reaches them.
    if (row < published_ && last >= 0)
        emit dataChanged(index(row, first), index(row, last), {Qt::DisplayRole});
}

std::string ReportModel::CellText(int row, int column) const
{
    if (!Valid(row, column, true))
        return {};
    return std::string(Decode(rows_.At(row))[static_cast<std::size_t>(column)]);
}

ReportSnapshot ReportModel::Snapshot()
{
    return rows_.Snapshot(cellCount_);
}

void ReportModel::ReadCells(int row, std::span<const int> columns, std::vector<std::string_view>& cells) const
{
    // Emptied first, so a reused vector carries nothing over from another row. cells[i] answers
    // columns[i], and the row is decoded once for all of them.
    cells.assign(columns.size(), std::string_view());
    if (row < 0 || row >= RowCount())
        return;
    const std::vector<std::string_view> decoded = Decode(rows_.At(row));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (Valid(row, columns[i], true))
            cells[i] = decoded[static_cast<std::size_t>(columns[i])];
    }
}

void ReportModel::RemoveAllRows()
{
    beginResetModel();
    publishTimer_.stop();
    // nextRowKey_ is not set back, so a key kept from a removed row cannot name a later one.
    rows_.Clear();
    published_ = 0;
    // With no earlier hand-over to count from, the first row appended next is shown at once.
    sincePublished_.invalidate();
    endResetModel();
}

int ReportModel::rowCount(const QModelIndex& parent) const
{
    // A table's cells have no children; only the invalid root index has rows.
    return parent.isValid() ? 0 : published_;
}

int ReportModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant ReportModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !Valid(index.row(), index.column()))
        return {};
    // The tooltip gives the full text of a cell that its column cuts short.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        const std::string_view cell =
            Decode(rows_.At(index.row()))[static_cast<std::size_t>(index.column())];
        return QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size()));
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(columns_[static_cast<std::size_t>(index.column())].alignment | Qt::AlignVCenter);
    return {};
}

QVariant ReportModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(columns_.size()))
        return {};
    if (role == Qt::DisplayRole)
        return columns_[static_cast<std::size_t>(section)].header;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(columns_[static_cast<std::size_t>(section)].alignment | Qt::AlignVCenter);
    return {};
}

}  // namespace korvex::app
