#pragma once

#include <string>
#include <string_view>

namespace korvex::devtools {

// Makes a UTF-8 command pure ASCII: every character above U+007F becomes \uXXXX (lowercase hex),
// characters beyond the Basic Multilingual Plane a surrogate pair of two escapes. Invalid UTF-8
// sequences become \ufffd. Chromium reads such a command exactly like the unescaped one.
std::string EscapeNonAscii(std::string_view utf8);

// Whether the text holds a byte above 0x7F (and so needs escaping before it is sent).
bool HasNonAscii(std::string_view text);

}  // namespace korvex::devtools
