#include "devtools/cdp/EscapeNonAscii.h"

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

// Decodes one UTF-8 sequence starting at text[pos] (a byte above 0x7F); advances pos past it.
char32_t DecodeSequence(std::string_view text, std::size_t& pos)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    int length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        ++pos;
        return kReplacement;
    }
    std::size_t next = pos + 1;
    for (int i = 1; i < length; ++i, ++next) {
        if (next >= text.size() || (static_cast<unsigned char>(text[next]) & 0xC0) != 0x80) {
            pos = next;
            return kReplacement;
        }
        value = (value << 6) | (static_cast<unsigned char>(text[next]) & 0x3F);
    }
    pos = next;
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return kReplacement;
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
