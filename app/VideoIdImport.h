#pragma once

#include <string>
#include <string_view>

namespace korvex::app {

class ReportList;

// The text of a file the user hands the program: UTF-8 when the bytes are valid UTF-8 (a byte-order
// mark at the start dropped), GBK otherwise.
std::string DecodeUserTextFile(std::string_view bytes);

// Asks for a text file and appends one VideoList row per line: number, number again, the id as it
// stands, "导入完成". A file that cannot be read counts as empty.
void ImportVideoIds(ReportList* videoList);

}  // namespace korvex::app
