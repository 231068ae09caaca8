/*
 * Turns the comment tally into a sheet of two tables and up to two charts. The tables are taken
 * from the tally first, and their sizes then fix the rows to write, the cell ranges the charts
 * refer to and the place of the second chart. Cell writes and chart insertions report to one
 * SheetWriter, whose combined result is returned at the end, while an object that could not be
 * created ends the work at once.
 */
#include "app/workbook/SummarySheet.h"

#include "app/workbook/CellText.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <string>
#include <vector>

namespace korvex::app {

namespace {

constexpr lxw_col_t kRegionColumn = 0;  // A: 地区, B: 评论数, C: 占比
constexpr lxw_col_t kDayColumn = 4;     // E: 日期, F: 评论数
constexpr lxw_col_t kChartColumn = 7;   // H
// Default chart height in rows of the sheet, and how many bars a chart of that height shows well.
constexpr lxw_row_t kChartRows = 15;
constexpr double kBarsPerChartHeight = 12;
constexpr double kMaxChartScale = 8;

// Lets the table code run on without testing each call: later writes are still tried after a
// failure, but ok_ never turns true again.
class SheetWriter {
public:
    explicit SheetWriter(lxw_worksheet* sheet) : sheet_(sheet) {}

    void Text(lxw_row_t row, lxw_col_t column, const std::string& text, lxw_format* format = nullptr)
    {
        Check(worksheet_write_string(sheet_, row, column, CellText(text).c_str(), format));
    }

    void Number(lxw_row_t row, lxw_col_t column, double value, lxw_format* format = nullptr)
    {
        Check(worksheet_write_number(sheet_, row, column, value, format));
    }

    bool Ok() const { return ok_; }
    void Check(lxw_error result) { ok_ = ok_ && result == LXW_NO_ERROR; }

private:
    lxw_worksheet* sheet_;
    bool ok_ = true;
};

// A chart of one series over rows 2 … rows + 1 of the sheet: names in `column`, counts beside them.
lxw_chart* SeriesChart(lxw_workbook* workbook, uint8_t type, lxw_col_t column, lxw_row_t rows, const char* title)
{
    lxw_chart* chart = workbook_add_chart(workbook, type);
    if (chart == nullptr)
        return nullptr;
    lxw_chart_series* series = chart_add_series(chart, nullptr, nullptr);
    if (series == nullptr)
        return nullptr;
    // Rows count from 0 here, so first row 1 is sheet row 2, just below the header, and last row
    // `rows` is the table's last. Three regions give A2:A4 for the names and B2:B4 for the counts.
    chart_series_set_categories(series, kSummarySheetName, 1, column, rows, column);
    chart_series_set_values(series, kSummarySheetName, 1, column + 1, rows, column + 1);
    chart_series_set_name(series, "评论数");
    chart_title_set_name(chart, title);
    chart_legend_set_position(chart, LXW_CHART_LEGEND_NONE);
    return chart;
}

}  // namespace

bool WriteSummarySheet(lxw_workbook* workbook, const stats::CommentTally& tally)
{
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, kSummarySheetName);
    lxw_format* header = workbook_add_format(workbook);
    lxw_format* share = workbook_add_format(workbook);
    // The workbook owns the sheet and both formats, so nothing is freed here on failure.
    if (sheet == nullptr || header == nullptr || share == nullptr)
        return false;
    format_set_bold(header);
    // The cell keeps the fraction and only its display is a percentage: 0.245 shows as 24.5%.
    format_set_num_format(share, "0.0%");

    const std::vector<stats::RegionRow> regions = tally.regions.Table();
    const stats::TimeTable days = tally.times.PerDay();
    const auto regionRows = static_cast<lxw_row_t>(regions.size());
    const auto dayRows = static_cast<lxw_row_t>(days.buckets.size());
    const long long undated = tally.times.Undated();

    SheetWriter writer(sheet);
    writer.Check(worksheet_set_column(sheet, kRegionColumn, kRegionColumn, 16, nullptr));
    writer.Check(worksheet_set_column(sheet, kDayColumn, kDayColumn, 12, nullptr));
    // The workbook streams each sheet row by row, so both tables are written a row at a time.
    const lxw_row_t undatedRow = dayRows + 2;
    // The longer side sets the end of the loop, and the shorter one simply stops writing. With
    // both tables empty and nothing undated this is 0, which leaves only the headers.
    const lxw_row_t lastRow = std::max(regionRows, undated > 0 ? undatedRow : dayRows);
    for (lxw_row_t row = 0; row <= lastRow; ++row) {
        if (row == 0) {
            writer.Text(0, kRegionColumn, "地区", header);
            writer.Text(0, kRegionColumn + 1, "评论数", header);
            writer.Text(0, kRegionColumn + 2, "占比", header);
            writer.Text(0, kDayColumn, "日期", header);
            writer.Text(0, kDayColumn + 1, "评论数", header);
            continue;
        }
        if (row <= regionRows) {
            // Row 0 is the header, so table entry 0 belongs to row 1.
            const stats::RegionRow& region = regions[row - 1];
            writer.Text(row, kRegionColumn, region.name);
            writer.Number(row, kRegionColumn + 1, static_cast<double>(region.comments));
            writer.Number(row, kRegionColumn + 2, region.share, share);
        }
        if (row <= dayRows) {
            const stats::TimeBucket& day = days.buckets[row - 1];
            writer.Text(row, kDayColumn, day.label);
            writer.Number(row, kDayColumn + 1, static_cast<double>(day.comments));
        } else if (undated > 0 && row == undatedRow) {
            // Below the table, outside the chart's cells: comments without a time are in no day.
            writer.Text(row, kDayColumn, "无发布时间");
            writer.Number(row, kDayColumn + 1, static_cast<double>(undated));
        }
    }

    lxw_row_t chartRow = 0;
    if (regionRows > 0) {
        lxw_chart* chart = SeriesChart(workbook, LXW_CHART_BAR, kRegionColumn, regionRows, "评论者地区");
        if (chart == nullptr)
            return false;
        // Largest at the top, as the table lists them.
        chart_axis_set_reverse(chart->x_axis);
        lxw_chart_options options{};
        options.x_scale = 1.5;
        // Grows the chart with its bars: up to 12 regions keep the default height, 30 give 2.5,
        // and from 96 on the scale stays at 8.
        options.y_scale = std::clamp(static_cast<double>(regionRows) / kBarsPerChartHeight, 1.0, kMaxChartScale);
        writer.Check(worksheet_insert_chart_opt(sheet, chartRow, kChartColumn, chart, &options));
        // Moves the day chart below this one: 30 regions take 15 * 2.5 = 37.5 rows, cut to 37, and
        // the 2 added make row 39. Without regions the day chart starts at row 0.
        chartRow += static_cast<lxw_row_t>(kChartRows * options.y_scale) + 2;
    }
    if (dayRows > 0) {
        lxw_chart* chart = SeriesChart(workbook, LXW_CHART_COLUMN, kDayColumn, dayRows, "每日评论数");
        if (chart == nullptr)
            return false;
        lxw_chart_options options{};
        options.x_scale = 1.5;
        options.y_scale = 1;
        writer.Check(worksheet_insert_chart_opt(sheet, chartRow, kChartColumn, chart, &options));
    }
    return writer.Ok();
}

}  // namespace korvex::app
