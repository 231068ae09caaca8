#include "app/ReportList.h"

#include <QHeaderView>
#include <QMouseEvent>

namespace korvex::app {

namespace {

constexpr int kRowKeyRole = Qt::UserRole + 1;

}  // namespace

ReportList::ReportList(std::initializer_list<ReportColumn> columns, QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);

    setColumnCount(static_cast<int>(columns.size()));
    auto* headerItem = new QTreeWidgetItem;
    int index = 0;
    for (const ReportColumn& column : columns) {
        headerItem->setText(index, QString::fromUtf8(column.header));
        headerItem->setTextAlignment(index, column.alignment | Qt::AlignVCenter);
        alignments_.append(column.alignment);
        ++index;
    }
    setHeaderItem(headerItem);
    index = 0;
    for (const ReportColumn& column : columns)
        setColumnWidth(index++, column.width);
}

int ReportList::InsertRow()
{
    auto* item = new QTreeWidgetItem;
    item->setData(0, kRowKeyRole, QVariant::fromValue(nextRowKey_++));
    for (int column = 0; column < alignments_.size(); ++column)
        item->setTextAlignment(column, alignments_[column] | Qt::AlignVCenter);
    addTopLevelItem(item);
    return topLevelItemCount() - 1;
}

std::uint64_t ReportList::RowKey(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->data(0, kRowKeyRole).value<std::uint64_t>() : 0;
}

int ReportList::RowOfKey(std::uint64_t key) const
{
    // Workers write to rows they added lately, so the search runs from the end.
    for (int row = topLevelItemCount() - 1; row >= 0; --row)
        if (RowKey(row) == key)
            return row;
    return -1;
}

void ReportList::SetCell(int row, int column, const QString& text)
{
    if (QTreeWidgetItem* item = topLevelItem(row); item && column >= 0 && column < columnCount())
        item->setText(column, text);
}

QString ReportList::Cell(int row, int column) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(column) : QString();
}

int ReportList::RowCount() const
{
    return topLevelItemCount();
}

int ReportList::CurrentRow() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : indexOfTopLevelItem(selected.first());
}

void ReportList::DeleteAllRows()
{
    clear();
}

void ReportList::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        clearSelection();
    emit RowDoubleClicked(index.isValid() ? index.row() : -1);
}

}  // namespace korvex::app
