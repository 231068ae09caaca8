#include "PumpUntil.h"
#include "app/ReportList.h"
#include "app/ReportModel.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvex::app {
namespace {

ReportModel ThreeColumns()
{
    return ReportModel({{"a", Qt::AlignLeft}, {"b", Qt::AlignHCenter}, {"c", Qt::AlignLeft}});
}

// A row is one block of bytes: cells of every length, empty ones and NUL bytes included, come back
// as they went in, also after a neighbouring cell changed.
TEST(ReportModel, CellsComeBackExactly)
{
    ReportModel model = ThreeColumns();
    const std::vector<std::vector<std::string>> rows = {
        {"", std::string(127, 'x'), std::string(128, 'y')},
        {std::string(70000, 'z'), std::string("a\0b", 3), "评论😀"},
        {"short row"},
    };
    model.AppendRows(rows);
    ASSERT_EQ(model.RowCount(), 3);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(model.CellText(row, column), rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)])
                << row << "," << column;
    EXPECT_EQ(model.CellText(2, 0), "short row");
    EXPECT_EQ(model.CellText(2, 2), "");

    model.SetCell(0, 1, "IP属地：广东");
    EXPECT_EQ(model.CellText(0, 0), "");
    EXPECT_EQ(model.CellText(0, 1), "IP属地：广东");
    EXPECT_EQ(model.CellText(0, 2), std::string(128, 'y'));
    EXPECT_EQ(model.data(model.index(1, 2), Qt::DisplayRole).toString(), QString::fromUtf8("评论😀"));

    // Outside the list nothing is read or written.
    model.SetCell(3, 0, "x");
    model.SetCell(0, 3, "x");
    EXPECT_EQ(model.CellText(3, 0), "");
    EXPECT_EQ(model.CellText(-1, 0), "");
    EXPECT_FALSE(model.data(model.index(0, 5), Qt::DisplayRole).isValid());
}

TEST(ReportModel, AKeyNamesItsRowUntilTheRowsAreRemoved)
{
    ReportModel model = ThreeColumns();
    const int first = model.AppendRow();
    const std::uint64_t firstKey = model.RowKey(first);
    for (int i = 0; i < 1000; ++i)
        model.AppendRow();
    const std::uint64_t lastKey = model.RowKey(model.RowCount() - 1);
    EXPECT_EQ(model.RowOfKey(firstKey), 0);
    EXPECT_EQ(model.RowOfKey(lastKey), 1000);
    model.RemoveAllRows();
    EXPECT_EQ(model.RowOfKey(firstKey), -1);
    EXPECT_EQ(model.RowOfKey(lastKey), -1);
    // New rows get new keys: a key of a removed row never names a new one.
    model.AppendRow();
    EXPECT_EQ(model.RowOfKey(firstKey), -1);
    EXPECT_NE(model.RowKey(0), firstKey);
    EXPECT_EQ(model.RowKey(5), 0u);
}

// What a view is told: every insertion notice continues where the last ended, and the model's
// rowCount() agrees with the notices at both ends of each.
class InsertionRecorder {
public:
    explicit InsertionRecorder(ReportModel& model)
    {
        QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeInserted,
                         [this, &model](const QModelIndex&, int first, int) {
                             consistent = consistent && first == shown && model.rowCount() == first;
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this, &model](const QModelIndex&, int, int last) {
            consistent = consistent && model.rowCount() == last + 1 &&
                         model.data(model.index(last, 0), Qt::DisplayRole).isValid();
            shown = last + 1;
            ++notices;
        });
    }

    bool consistent = true;
    int shown = 0;
    int notices = 0;
};

// Rows appended one by one are readable at once and reach the view in a few notices, all of them
// once the window's events have run.
TEST(ReportModel, RowsAppendedOneByOneReachTheViewTogether)
{
    ReportModel model = ThreeColumns();
    InsertionRecorder recorder(model);
    constexpr int kRows = 1000;
    for (int i = 0; i < kRows; ++i) {
        const int row = model.AppendRow({std::to_string(i), "", "评论😀"});
        ASSERT_EQ(row, i);
        ASSERT_EQ(model.CellText(row, 0), std::to_string(i));
        ASSERT_EQ(model.RowOfKey(model.RowKey(row)), row);
    }
    EXPECT_EQ(model.RowCount(), kRows);
    EXPECT_LT(recorder.notices, kRows);

    ASSERT_TRUE(test::PumpUntil([&] { return model.rowCount() == kRows; }));
    EXPECT_EQ(recorder.shown, kRows);
    EXPECT_TRUE(recorder.consistent);
    EXPECT_EQ(model.data(model.index(kRows - 1, 2), Qt::DisplayRole).toString(), QString::fromUtf8("评论😀"));
}

// Bulk appends and clearing take the rows that wait for the view along.
TEST(ReportModel, WaitingRowsGoWithABulkAppendOrAClearing)
{
    ReportModel model = ThreeColumns();
    InsertionRecorder recorder(model);
    for (int i = 0; i < 10; ++i)
        model.AppendRow({"waiting"});
    model.AppendRows({{"bulk"}, {"bulk"}});
    EXPECT_EQ(model.rowCount(), 12);
    EXPECT_EQ(recorder.shown, 12);
    EXPECT_TRUE(recorder.consistent);

    for (int i = 0; i < 10; ++i)
        model.AppendRow({"waiting"});
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.RemoveAllRows();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.rowCount(), 0);
    // The view starts again at row 0 with the next row.
    recorder.shown = 0;
    EXPECT_EQ(model.AppendRow({"new"}), 0);
    ASSERT_TRUE(test::PumpUntil([&] { return model.rowCount() == 1; }));
    EXPECT_TRUE(recorder.consistent);
}

// Cells set together are one change of their row for a view; a row the view does not know yet, or
// cells outside the columns, tell it nothing.
TEST(ReportModel, CellsOfARowChangeInOneNotice)
{
    ReportModel model = ThreeColumns();
    model.AppendRows({{"a", "b", "c"}});
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

    model.SetCells(0, {{2, "z"}, {1, "y"}, {7, "ignored"}, {-1, "ignored"}});
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes[0][0].toModelIndex(), model.index(0, 1));
    EXPECT_EQ(changes[0][1].toModelIndex(), model.index(0, 2));
    EXPECT_EQ(model.CellText(0, 0), "a");
    EXPECT_EQ(model.CellText(0, 1), "y");
    EXPECT_EQ(model.CellText(0, 2), "z");

    model.SetCells(0, {{5, "ignored"}});
    model.SetCells(1, {{0, "no such row"}});
    EXPECT_EQ(changes.count(), 1);

    const int waiting = model.AppendRow();
    model.SetCells(waiting, {{0, "x"}});
    EXPECT_EQ(model.CellText(waiting, 0), "x");
    EXPECT_EQ(changes.count(), waiting < model.rowCount() ? 2 : 1);
}

// A row just inserted can be selected and found on screen at once, as a worker's caller or a test
// expects, whether or not the view has been told of it yet.
TEST(ReportList, AJustInsertedRowCanBeSelectedAndFound)
{
    ReportList list({{"序号", 50, Qt::AlignLeft}, {"内容", 150, Qt::AlignLeft}});
    list.resize(300, 400);
    list.InsertRow({"1", "first"});
    const int row = list.InsertRow({"2", "太好看了👍"});
    EXPECT_EQ(list.Cell(row, 1), QString::fromUtf8("太好看了👍"));
    EXPECT_FALSE(list.RowRect(row).isEmpty());
    EXPECT_GT(list.RowRect(row).top(), list.RowRect(0).top());
    list.SelectRow(row);
    EXPECT_EQ(list.CurrentRow(), row);
}

}  // namespace
}  // namespace korvex::app
