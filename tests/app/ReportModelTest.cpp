#include "app/ReportModel.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace korvex::app
