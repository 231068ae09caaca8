#pragma once

#include <string>
#include <string_view>

namespace korvex::app {

// The most a workbook cell holds, in UTF-16 code units.
inline constexpr std::size_t kMaxCellTextUnits = 32767;

// Makes a text fit for a workbook cell: invalid UTF-8 becomes U+FFFD (raw bytes would make the
// sheet's XML unreadable), and a text longer than a cell can hold is cut at a character boundary.
std::string CellText(std::string_view text);

}  // namespace korvex::app
