#include "app/ReportModel.h"

#include <algorithm>

namespace korvex::app {

ReportModel::ReportModel(std::vector<Column> columns, QObject* parent, int hiddenCells)
    : QAbstractTableModel(parent),
      columns_(std::move(columns)),
      cellCount_(columns_.size() + static_cast<std::size_t>(std::max(0, hiddenCells)))
{
    publishTimer_.setSingleShot(true);
    connect(&publishTimer_, &QTimer::timeout, this, &ReportModel::PublishPendingRows);
}

std::string ReportModel::Encode(const std::vector<std::string_view>& cells)
{
    std::string encoded;
    std::size_t total = 0;
    for (const std::string_view cell : cells)
        total += cell.size() + 1;
    encoded.reserve(total + cells.size() * 2);
    for (const std::string_view cell : cells) {
        std::size_t length = cell.size();
        do {
            const auto low = static_cast<unsigned char>(length & 0x7F);
            length >>= 7;
            encoded += static_cast<char>(length ? (low | 0x80) : low);
        } while (length);
    }
    for (const std::string_view cell : cells)
        encoded += cell;
    return encoded;
}

std::vector<std::string_view> ReportModel::Decode(const Row& row) const
{
    std::vector<std::size_t> lengths(cellCount_, 0);
    std::size_t at = 0;
    for (std::size_t& length : lengths) {
        unsigned shift = 0;
        for (;;) {
            const auto byte = static_cast<unsigned char>(row.cells[at++]);
            length |= static_cast<std::size_t>(byte & 0x7F) << shift;
            if (!(byte & 0x80))
                break;
            shift += 7;
        }
    }
    std::vector<std::string_view> cells;
    cells.reserve(lengths.size());
    for (const std::size_t length : lengths) {
        cells.emplace_back(row.cells.data() + at, length);
        at += length;
    }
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
    for (std::size_t column = 0; column < row.size() && column < cells.size(); ++column)
        row[column] = cells[column];
    rows_.push_back({nextRowKey_++, Encode(row)});
    SchedulePublishing();
    return RowCount() - 1;
}

void ReportModel::AppendRows(const std::vector<std::vector<std::string>>& rows)
{
    rows_.reserve(rows_.size() + rows.size());
    std::vector<std::string_view> cells(cellCount_);
    for (const std::vector<std::string>& row : rows) {
        for (std::size_t column = 0; column < cells.size(); ++column)
            cells[column] = column < row.size() ? std::string_view(row[column]) : std::string_view();
        rows_.push_back({nextRowKey_++, Encode(cells)});
    }
    PublishPendingRows();
}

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
    beginInsertRows({}, published_, RowCount() - 1);
    published_ = RowCount();
    endInsertRows();
    sincePublished_.start();
}

std::uint64_t ReportModel::RowKey(int row) const
{
    return row >= 0 && row < RowCount() ? rows_[static_cast<std::size_t>(row)].key : 0;
}

int ReportModel::RowOfKey(std::uint64_t key) const
{
    const auto found = std::lower_bound(rows_.begin(), rows_.end(), key,
                                        [](const Row& row, std::uint64_t wanted) { return row.key < wanted; });
    if (found == rows_.end() || found->key != key)
        return -1;
    return static_cast<int>(found - rows_.begin());
}

void ReportModel::SetCell(int row, int column, std::string_view utf8)
{
    SetCells(row, {{column, std::string(utf8)}});
}

void ReportModel::SetCells(int row, const Cells& cells)
{
    if (row < 0 || row >= RowCount())
        return;
    Row& stored = rows_[static_cast<std::size_t>(row)];
    std::vector<std::string_view> decoded = Decode(stored);
    int first = columnCount();
    int last = -1;
    bool changed = false;
    for (const auto& [column, text] : cells) {
        if (!Valid(row, column, true))
            continue;
        decoded[static_cast<std::size_t>(column)] = text;
        changed = true;
        if (column >= columnCount())
            continue;
        first = std::min(first, column);
        last = std::max(last, column);
    }
    if (!changed)
        return;
    stored.cells = Encode(decoded);
    // A row the views do not know yet is drawn with its cells once it reaches them.
    if (row < published_ && last >= 0)
        emit dataChanged(index(row, first), index(row, last), {Qt::DisplayRole});
}

std::string ReportModel::CellText(int row, int column) const
{
    if (!Valid(row, column, true))
        return {};
    return std::string(Decode(rows_[static_cast<std::size_t>(row)])[static_cast<std::size_t>(column)]);
}

void ReportModel::ReadCells(int row, std::span<const int> columns, std::vector<std::string_view>& cells) const
{
    cells.assign(columns.size(), std::string_view());
    if (row < 0 || row >= RowCount())
        return;
    const std::vector<std::string_view> decoded = Decode(rows_[static_cast<std::size_t>(row)]);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (Valid(row, columns[i], true))
            cells[i] = decoded[static_cast<std::size_t>(columns[i])];
    }
}

void ReportModel::RemoveAllRows()
{
    beginResetModel();
    publishTimer_.stop();
    rows_.clear();
    rows_.shrink_to_fit();
    published_ = 0;
    sincePublished_.invalidate();
    endResetModel();
}

int ReportModel::rowCount(const QModelIndex& parent) const
{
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
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        const std::string_view cell =
            Decode(rows_[static_cast<std::size_t>(index.row())])[static_cast<std::size_t>(index.column())];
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
