#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The program's texts are UTF-8. These are the one place where UTF-8 is checked and where texts
// are put into scripts.
namespace korvex::platform {

// Decodes the UTF-8 sequence at text[at]: its length, or 0 when it is ill-formed. Overlong forms
// and code points past U+10FFFF are refused; surrogates (U+D800 to U+DFFF) only when
// allowSurrogates is false. `maximalSubpart` receives how many bytes an ill-formed sequence's
// maximal subpart covers (at least 1), the bytes that one U+FFFD stands for.
std::size_t DecodeUtf8Sequence(std::string_view text, std::size_t at, char32_t& codePoint,
                               bool allowSurrogates = false, std::size_t* maximalSubpart = nullptr);

// `bytes` with every ill-formed UTF-8 sequence (its maximal subpart) replaced by U+FFFD.
std::string ValidUtf8(std::string_view bytes);

// `text` as a double-quoted JavaScript string literal (JSON escaping, plus U+2028 and U+2029), so
// that no quote, backslash or line break in it can end the literal or change the script around it.
// Invalid UTF-8 becomes U+FFFD first.
std::string JsStringLiteral(std::string_view text);

}  // namespace korvex::platform
