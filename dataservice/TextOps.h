#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Small text helpers shared by the request helper and the header texts. Positions count bytes.
namespace korvex::dataservice::text {

inline constexpr std::string_view kCrLf = "\r\n";
// U+3000 in UTF-8.
inline constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";

// Removes leading and trailing blanks: the ASCII space and the ideographic space U+3000.
// Tabs and line breaks stay.
std::string_view Trim(std::string_view text);

std::string AsciiLower(std::string_view text);

// Position of `needle` in `haystack` at or after `from`, ASCII letters compared without regard to
// case; npos when absent.
std::size_t FindNoCase(std::string_view haystack, std::string_view needle, std::size_t from = 0);

inline bool ContainsNoCase(std::string_view haystack, std::string_view needle)
{
    return FindNoCase(haystack, needle) != std::string_view::npos;
}

bool EqualsNoCase(std::string_view a, std::string_view b);

// Splits at every occurrence of `separator`; empty pieces stay, an empty text gives one empty piece.
std::vector<std::string_view> Split(std::string_view text, std::string_view separator);

std::string Join(const std::vector<std::string>& pieces, std::string_view separator);

std::string RemoveAll(std::string_view text, std::string_view piece);

}  // namespace korvex::dataservice::text
