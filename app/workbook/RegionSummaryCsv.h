#pragma once

#include "app/stats/RegionTally.h"

#include <string>
#include <vector>

namespace korvex::app {

// The region table as a CSV file of its own, written as the comment CSV is (UTF-8 with a byte-order
// mark, every field quoted, records ending with CR LF): a header 地区, 评论数, 占比, then a record
// per table row, the share as a percentage with two decimals ("24.50%"). The file appears at `path`
// only once whole; false when it could not be written.
bool WriteRegionSummaryCsv(const std::string& path, const std::vector<stats::RegionRow>& table);

}  // namespace korvex::app
