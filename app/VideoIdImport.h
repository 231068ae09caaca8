#pragma once

namespace korvex::app {

class ReportList;

// Asks for a text file and appends one VideoList row per line: number, number again, the id as it
// stands, "导入完成". A file that cannot be read counts as empty.
void ImportVideoIds(ReportList* videoList);

}  // namespace korvex::app
