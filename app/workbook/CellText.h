#pragma once

#include <string>
#include <string_view>

namespace korvex::app {

// The most a workbook cell holds, in UTF-16 code units.
inline constexpr std::size_t kMaxCellTextUnits = 32767;

// Whether a text can go into a workbook cell as it is.
bool FitsCell(std::string_view text);

// Makes a text fit for a workbook cell: invalid UTF-8 and NUL bytes become U+FFFD (raw bytes would
// make the sheet's XML unreadable, a NUL would end the text early), and a text longer than a cell
// can hold is cut at a character boundary.
std::string CellText(std::string_view text);

}  // namespace korvex::app
