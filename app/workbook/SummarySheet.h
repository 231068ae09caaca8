#pragma once

#include "app/stats/CommentTally.h"

struct lxw_workbook;

namespace korvex::app {

inline constexpr const char* kSummarySheetName = "统计";

// Adds the sheet "统计" to a workbook whose comment sheet is done: the region table (地区, 评论数,
// 占比) in columns A to C and the per-day table (日期, 评论数) in columns E and F, each from row 2,
// and beside them a bar chart of the regions and a column chart of the days, the workbook's own
// charts over those cells. Numbers are numbers here, so the charts and a pivot can use them. Without
// comments the sheet has its headers and no chart. False when the workbook refused a cell or chart.
bool WriteSummarySheet(lxw_workbook* workbook, const stats::CommentTally& tally);

}  // namespace korvex::app
