#pragma once

#include <cstddef>
#include <string_view>

namespace korvex::json {

// A \u escape of half a UTF-16 surrogate pair without its other half ("\ud83d" alone, as a page
// that cuts a string inside an emoji makes the browser write) decodes to no character: the parser
// refuses a lone first half and turns a lone second half into bytes that are not UTF-8. Such an
// escape is read as U+FFFD instead, and rewriting "\uXXXX" to "\uFFFD" keeps every offset.

// Offset of the first escape of a lone surrogate at or after `from` (which must not lie inside an
// escape); npos when there is none.
std::size_t NextLoneSurrogate(std::string_view text, std::size_t from = 0);

// Rewrites every escape of a lone surrogate in `text` to "\uFFFD", in place; one pass, no recursion.
void MendLoneSurrogates(char* text, std::size_t size);

}  // namespace korvex::json
