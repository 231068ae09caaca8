/*
 * Encodes text byte by byte for a URL query, with "+" for a space and upper-case hex escapes;
 * callers choose whether unreserved characters stay and whether the text is made valid UTF-8
 * first.
 */
#include "dataservice/Encoding.h"

#include "dataservice/Utf8Text.h"

namespace korvex::dataservice {

namespace {

bool IsKeptUnreserved(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '\'' || c == '(' ||
           c == ')' || c == '*' || c == '-' || c == '.' || c == '_';
}

}  // namespace

std::string UrlEncode(std::string_view text, bool keepUnreserved, bool asUtf8)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Must outlive `input`, which may point into it.
    const std::string validated = asUtf8 ? ValidUtf8(text) : std::string();
    const std::string_view input = asUtf8 ? std::string_view(validated) : text;
    std::string encoded;
    encoded.reserve(input.size() * 3);
    for (char ch : input) {
        const auto c = static_cast<unsigned char>(ch);
        // NUL bytes are dropped, not escaped.
        if (c == 0)
            continue;
        if (keepUnreserved && IsKeptUnreserved(c)) {
            encoded += ch;
        } else if (c == ' ') {
            encoded += '+';
        } else {
            encoded += '%';
            // '&' is 0x26, so the halves 2 and 6 give "%26".
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0x0F];
        }
    }
    return encoded;
}

}  // namespace korvex::dataservice
