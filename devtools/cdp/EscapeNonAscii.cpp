#include "devtools/cdp/EscapeNonAscii.h"

#include "platform/core/Utf8Text.h"

#include <cstdint>

namespace korvex::devtools {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr char32_t kReplacement = 0xFFFD;

void AppendUnit(std::string& out, std::uint16_t unit)
{
    out += "\\u";
    out += kHexDigits[(unit >> 12) & 0xF];
    out += kHexDigits[(unit >> 8) & 0xF];
    out += kHexDigits[(unit >> 4) & 0xF];
    out += kHexDigits[unit & 0xF];
}

// Decodes one UTF-8 sequence starting at text[pos] (a byte above 0x7F) and advances pos past it;
// an ill-formed one gives one U+FFFD for its maximal subpart, as every other reader of the program
// counts them.
char32_t DecodeSequence(std::string_view text, std::size_t& pos)
{
    char32_t value = 0;
    std::size_t subpart = 1;
    const std::size_t length = platform::DecodeUtf8Sequence(text, pos, value, false, &subpart);
    if (length == 0) {
        pos += subpart;
        return kReplacement;
    }
    pos += length;
    return value;
}

}  // namespace

bool HasNonAscii(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

std::string EscapeNonAscii(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size() + utf8.size() / 2);
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const auto byte = static_cast<unsigned char>(utf8[pos]);
        if (byte < 0x80) {
            out += static_cast<char>(byte);
            ++pos;
            continue;
        }
        const char32_t value = DecodeSequence(utf8, pos);
        if (value >= 0x10000) {
            const char32_t offset = value - 0x10000;
            AppendUnit(out, static_cast<std::uint16_t>(0xD800 + (offset >> 10)));
            AppendUnit(out, static_cast<std::uint16_t>(0xDC00 + (offset & 0x3FF)));
        } else {
            AppendUnit(out, static_cast<std::uint16_t>(value));
        }
    }
    return out;
}

}  // namespace korvex::devtools
