#pragma once

#include <string_view>

namespace korvex::engine {

// The integer value of a text the way the page boxes are read: leading blanks, an optional sign
// and the digits that follow; a text that does not start with a number counts as 0.
long long TextToInteger(std::string_view text);

}  // namespace korvex::engine
