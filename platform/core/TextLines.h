#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvex::platform {

// Splits a multi-line text at CR LF and at a lone LF. An empty text gives no lines, a line break
// at the very end gives no extra empty line, and empty lines between other lines stay.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace korvex::platform
