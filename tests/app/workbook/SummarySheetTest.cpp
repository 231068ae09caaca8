// The workbook's sheet "统计": the region table and the per-day table of the rows written, each with
// a chart of the workbook's own over exactly its cells, read back with an independent reader; the
// comment sheet stays as it is without it; CSV files get no summary; the region table as CSV.
#include "app/stats/CommentTally.h"
#include "app/workbook/CommentCsv.h"
#include "app/workbook/CommentWorkbook.h"
#include "app/workbook/ExportFilter.h"
#include "app/workbook/RegionSummaryCsv.h"
#include "tests/app/workbook/WorkbookReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace korvex::app {
namespace {

namespace fs = std::filesystem;
using testing::ReadChart;
using testing::ReadWorkbook;
using testing::Values;
using Row = std::vector<std::string>;
using Table = std::vector<Row>;

// Regions with and without their label, none, emoji; times over two days and one without.
const Table kList = {
    {"1", "张三", "111", "IP属地：浙江", "a", "今天去杭州西湖玩😀", "2024-03-09 23:59:59", "7001"},
    {"2", "李四", "222", "浙江", "b", "浙江杭州很好", "2024-03-10 00:00:00", "7001"},
    {"3", "王五", "333", "", "c", "", "2024-03-10 08:10:00", "7002"},
    {"4", "赵六", "444", "IP属地：北京", "d", "🎉🎉", "2024-03-12 16:36:27", "7002"},
    {"5", "钱七", "555", "IP属地：浙江", "e", "西湖", "", "7002"},
};

class SummarySheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "korvex-summary-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }

    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // Writes the rows that pass `keywords` (in the text) as the export does, the summary of those
    // rows too when asked; row 3's region lookup failed.
    static bool Export(CommentRowWriter& writer, const fs::path& path, bool summary, const std::string& keywords = "")
    {
        const ExportFilter filter(keywords, !keywords.empty(), false);
        stats::CommentTally tally;
        if (!writer.Open(path.string()))
            return false;
        for (std::size_t i = 0; i < kList.size(); ++i) {
            const Row& row = kList[i];
            if (!filter.Passes(row))
                continue;
            if (!writer.AddRow(row))
                return false;
            tally.Add(row[kCommentRegionColumn], row[kCommentTimeColumn], i == 2);
        }
        return (!summary || writer.AddSummary(tally)) && writer.Close();
    }

    static std::string Bytes(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path folder;
};

void ExpectChart(const ReadChart& chart, const char* direction, const std::string& categories,
                 const std::string& values)
{
    EXPECT_EQ(chart.kind, "barChart");
    EXPECT_EQ(chart.direction, direction);
    ASSERT_EQ(chart.series.size(), 1u);
    EXPECT_EQ(chart.series[0].categories, categories);
    EXPECT_EQ(chart.series[0].values, values);
}

TEST_F(SummarySheetTest, SecondSheetHoldsBothTablesWithChartsOverTheirCells)
{
    CommentWorkbook plain;
    CommentWorkbook summarised;
    ASSERT_TRUE(Export(plain, folder / "plain.xlsx", false));
    ASSERT_TRUE(Export(summarised, folder / "summary.xlsx", true));
    const auto without = ReadWorkbook((folder / "plain.xlsx").string());
    const auto sheets = ReadWorkbook((folder / "summary.xlsx").string());
    ASSERT_EQ(without.size(), 1u);
    ASSERT_EQ(sheets.size(), 2u);
    // The comment sheet is the same, cell for cell and format for format, and has no chart.
    EXPECT_EQ(sheets[0].name, without[0].name);
    EXPECT_EQ(Values(sheets[0]), Values(without[0]));
    for (std::size_t r = 0; r < sheets[0].rows.size(); ++r)
        for (std::size_t c = 0; c < sheets[0].rows[r].size(); ++c)
            EXPECT_EQ(sheets[0].rows[r][c].format, without[0].rows[r][c].format);
    EXPECT_TRUE(sheets[0].charts.empty());

    const testing::ReadSheet& summary = sheets[1];
    EXPECT_EQ(summary.name, "统计");
    // 浙江 3 of 5, 北京 1, the failed lookup apart; days 03-09 to 03-12 with the one between, and
    // the comment without a time below the table, outside the chart's cells.
    EXPECT_EQ(Values(summary), (Table{
                                   {"地区", "评论数", "占比", "", "日期", "评论数"},
                                   {"浙江", "3", "0.6", "", "2024-03-09", "1"},
                                   {"北京", "1", "0.2", "", "2024-03-10", "2"},
                                   {"查询失败", "1", "0.2", "", "2024-03-11", "0"},
                                   {"", "", "", "", "2024-03-12", "1"},
                                   {"", "", "", "", "", ""},
                                   {"", "", "", "", "无发布时间", "1"},
                               }));
    EXPECT_EQ(summary.rows[1][1].type, "n");
    EXPECT_EQ(summary.rows[1][2].format, "0.0%");
    EXPECT_EQ(summary.rows[2][5].type, "n");
    ASSERT_EQ(summary.charts.size(), 2u);
    ExpectChart(summary.charts[0], "bar", "'统计'!$A$2:$A$4", "'统计'!$B$2:$B$4");
    ExpectChart(summary.charts[1], "col", "'统计'!$E$2:$E$5", "'统计'!$F$2:$F$5");
}

TEST_F(SummarySheetTest, CountsOnlyTheRowsTheFilterLetThrough)
{
    CommentWorkbook workbook;
    ASSERT_TRUE(Export(workbook, folder / "filtered.xlsx", true, "西湖"));
    const auto sheets = ReadWorkbook((folder / "filtered.xlsx").string());
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(Values(sheets[1]), (Table{
                                     {"地区", "评论数", "占比", "", "日期", "评论数"},
                                     {"浙江", "2", "1", "", "2024-03-09", "1"},
                                     {"", "", "", "", "", ""},
                                     {"", "", "", "", "无发布时间", "1"},
                                 }));
    ASSERT_EQ(sheets[1].charts.size(), 2u);
    // A range of one cell is written as that cell.
    ExpectChart(sheets[1].charts[0], "bar", "'统计'!$A$2", "'统计'!$B$2");
    ExpectChart(sheets[1].charts[1], "col", "'统计'!$E$2", "'统计'!$F$2");
}

TEST_F(SummarySheetTest, NoRowsGiveTheHeadersAndNoChart)
{
    CommentWorkbook workbook;
    ASSERT_TRUE(Export(workbook, folder / "none.xlsx", true, "火星"));
    const auto sheets = ReadWorkbook((folder / "none.xlsx").string());
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(Values(sheets[1]), (Table{{"地区", "评论数", "占比", "", "日期", "评论数"}}));
    EXPECT_TRUE(sheets[1].charts.empty());
}

TEST_F(SummarySheetTest, ACsvFileGetsNoSummary)
{
    CommentCsv plain;
    CommentCsv summarised;
    ASSERT_TRUE(Export(plain, folder / "plain.csv", false));
    ASSERT_TRUE(Export(summarised, folder / "summary.csv", true));
    EXPECT_EQ(Bytes(folder / "summary.csv"), Bytes(folder / "plain.csv"));
}

TEST_F(SummarySheetTest, RegionTableAsCsv)
{
    stats::CommentTally tally;
    for (const Row& row : kList)
        tally.Add(row[kCommentRegionColumn], row[kCommentTimeColumn]);
    tally.Add("IP属地：=cmd", "");
    const fs::path path = folder / "regions.csv";
    ASSERT_TRUE(WriteRegionSummaryCsv(path.string(), tally.regions.Table()));
    const auto read = testing::ReadCsv(path.string());
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->byteOrderMark);
    EXPECT_EQ(read->rows, (Table{{"地区", "评论数", "占比"},
                                 {"浙江", "3", "50.00%"},
                                 {"'=cmd", "1", "16.67%"},
                                 {"北京", "1", "16.67%"},
                                 {"未知", "1", "16.67%"}}));
    EXPECT_FALSE(WriteRegionSummaryCsv((folder / "missing" / "regions.csv").string(), tally.regions.Table()));
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

}  // namespace
}  // namespace korvex::app
