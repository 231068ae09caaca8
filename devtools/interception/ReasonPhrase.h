#pragma once

#include <string_view>

namespace korvex::devtools {

// The reason phrase written after a status code in a synthetic response's status line; empty for a
// code the table does not know.
std::string_view ReasonPhrase(int statusCode);

}  // namespace korvex::devtools
