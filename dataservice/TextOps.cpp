/*
 * Searches, trims, splits and joins byte strings, folding case for ASCII letters alone so that
 * multi-byte UTF-8 passes through unchanged. Trim and Split return views into the caller's text,
 * which must outlive them. FindNoCase carries the other case-blind comparisons, and RemoveAll is
 * built on Split.
 */
#include "dataservice/TextOps.h"

#include <algorithm>

namespace korvex::dataservice::text {

namespace {

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string_view Trim(std::string_view text)
{
    // Each pass strips one blank, so runs mixing both kinds go completely; the ideographic space
    // leaves as a whole, all three bytes together.
    for (;;) {
        if (text.starts_with(' '))
            text.remove_prefix(1);
        else if (text.starts_with(kIdeographicSpace))
            text.remove_prefix(kIdeographicSpace.size());
        else
            break;
    }
    for (;;) {
        if (text.ends_with(' '))
            text.remove_suffix(1);
        else if (text.ends_with(kIdeographicSpace))
            text.remove_suffix(kIdeographicSpace.size());
        else
            break;
    }
    return text;
}

std::string AsciiLower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), LowerAscii);
    return lower;
}

std::size_t FindNoCase(std::string_view haystack, std::string_view needle, std::size_t from)
{
    // Testing `from` first keeps the unsigned subtraction from wrapping. With 5 bytes, from 3 and
    // a 3-byte needle, 3 > 2 gives npos.
    if (from > haystack.size() || needle.size() > haystack.size() - from)
        return std::string_view::npos;
    auto it = std::search(haystack.begin() + static_cast<std::ptrdiff_t>(from), haystack.end(), needle.begin(),
                          needle.end(), [](char a, char b) { return LowerAscii(a) == LowerAscii(b); });
    // An empty needle matches at `from`, even when that is the end of the haystack, where the
    // iterator alone would look like a miss.
    return it == haystack.end() && !needle.empty() ? std::string_view::npos
                                                   : static_cast<std::size_t>(it - haystack.begin());
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && FindNoCase(a, b) == 0;
}

std::vector<std::string_view> Split(std::string_view text, std::string_view separator)
{
    std::vector<std::string_view> pieces;
    // An empty separator would be found at `start` again and again, and the loop below would not
    // end.
    if (separator.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(separator, start);
        // The rest after the last separator is a piece even when empty: "a,b," split at "," gives
        // "a", "b" and "".
        if (at == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

std::string Join(const std::vector<std::string>& pieces, std::string_view separator)
{
    std::string joined;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            joined += separator;
        joined += pieces[i];
    }
    return joined;
}

std::string RemoveAll(std::string_view text, std::string_view piece)
{
    std::string result;
    // One pass from left to right: removing "ab" from "aabb" leaves "ab", which is not searched
    // again.
    for (std::string_view part : Split(text, piece))
        result += part;
    return result;
}

}  // namespace korvex::dataservice::text
