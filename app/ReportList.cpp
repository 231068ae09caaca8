/*
 * Shows a flat table in a tree view and passes reads and writes on to the ReportModel behind it.
 * The model knows appended rows before the view does, so calls that need the view's geometry or
 * selection publish the waiting rows first. Text stays UTF-8 on its way through, except in the
 * calls that take or return a QString.
 */
#include "app/ReportList.h"

#include <QHeaderView>
#include <QMouseEvent>

namespace korvex::app {

namespace {

// Keeps header and alignment for the model; the width is left out because the constructor gives it
// to the view.
std::vector<ReportModel::Column> ModelColumns(std::initializer_list<ReportColumn> columns)
{
    std::vector<ReportModel::Column> modelColumns;
    for (const ReportColumn& column : columns)
        modelColumns.push_back({QString::fromUtf8(column.header), column.alignment});
    return modelColumns;
}

}  // namespace

// The model is made a child of the view, so Qt deletes it together with the view.
ReportList::ReportList(std::initializer_list<ReportColumn> columns, QWidget* parent, int hiddenCells)
    : QTreeView(parent), model_(new ReportModel(ModelColumns(columns), this, hiddenCells))
{
    setModel(model_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // Every row is one line of text: the view need not measure each of a million rows.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    // The widths come after setModel: before that the header has no sections to size.
    int index = 0;
    for (const ReportColumn& column : columns)
        setColumnWidth(index++, column.width);
}

int ReportList::InsertRow(const std::vector<std::string>& cells)
{
    return model_->AppendRow(cells);
}

void ReportList::AppendRows(const std::vector<std::vector<std::string>>& rows)
{
    model_->AppendRows(rows);
}

std::uint64_t ReportList::RowKey(int row) const
{
    return model_->RowKey(row);
}

int ReportList::RowOfKey(std::uint64_t key) const
{
    return model_->RowOfKey(key);
}

void ReportList::SetCell(int row, int column, const QString& text)
{
    model_->SetCell(row, column, text.toStdString());
}

void ReportList::SetCells(int row, const ReportModel::Cells& cells)
{
    model_->SetCells(row, cells);
}

QString ReportList::Cell(int row, int column) const
{
    return QString::fromStdString(model_->CellText(row, column));
}

std::string ReportList::CellText(int row, int column) const
{
    return model_->CellText(row, column);
}

void ReportList::ReadCells(int row, std::span<const int> columns, std::vector<std::string_view>& cells) const
{
    model_->ReadCells(row, columns, cells);
}

// Goes through the rows in order and stops at the first exact match. A miss decodes the whole list
// once, so the cost grows with the number of rows.
bool ReportList::HoldsCell(int column, std::string_view text) const
{
    for (int row = 0; row < RowCount(); ++row) {
        if (model_->CellText(row, column) == text)
            return true;
    }
    return false;
}

int ReportList::RowCount() const
{
    return model_->RowCount();
}

int ReportList::ColumnCount() const
{
    return model_->columnCount();
}

QString ReportList::HeaderText(int column) const
{
    return model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

Qt::Alignment ReportList::HeaderAlignment(int column) const
{
    return model_->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>();
}

QRect ReportList::RowRect(int row) const
{
    // index() checks the row against the published count. With 11 rows of which 10 are published,
    // row 10 would give an invalid index and an empty rectangle.
    model_->PublishPendingRows();
    return visualRect(model_->index(row, 0));
}

int ReportList::CurrentRow() const
{
    // With single selection of whole rows there is at most one entry here.
    const QModelIndexList selected = selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void ReportList::SelectRow(int row)
{
    model_->PublishPendingRows();
    // Needs the publishing above for the same reason as RowRect: a row just appended has no valid
    // index until then.
    setCurrentIndex(model_->index(row, 0));
}

ReportSnapshot ReportList::Snapshot()
{
    return model_->Snapshot();
}

void ReportList::DeleteAllRows()
{
    model_->RemoveAllRows();
}

void ReportList::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeView::mouseDoubleClickEvent(event);
    // Mouse positions in a scroll area are relative to its viewport, which is also what indexAt
    // expects.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        clearSelection();
    emit RowDoubleClicked(index.isValid() ? index.row() : -1);
}

}  // namespace korvex::app
