#pragma once

#include <string>
#include <string_view>

namespace korvex::devtools {

// `bytes` with every ill-formed UTF-8 sequence replaced by U+FFFD.
std::string ValidUtf8(std::string_view bytes);

// `text` as a double-quoted JavaScript string literal (JSON escaping, plus U+2028 and U+2029), so
// that no quote, backslash or line break in it can end the literal or change the script around it.
// Invalid UTF-8 becomes U+FFFD first.
std::string JsStringLiteral(std::string_view text);

}  // namespace korvex::devtools
