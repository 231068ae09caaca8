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
    const std::string validated = asUtf8 ? ValidUtf8(text) : std::string();
    const std::string_view input = asUtf8 ? std::string_view(validated) : text;
    std::string encoded;
    encoded.reserve(input.size() * 3);
    for (char ch : input) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == 0)
            continue;
        if (keepUnreserved && IsKeptUnreserved(c)) {
            encoded += ch;
        } else if (c == ' ') {
            encoded += '+';
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0x0F];
        }
    }
    return encoded;
}

std::string Base64Encode(std::span<const std::uint8_t> bytes)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    encoded.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        encoded += kAlphabet[(group >> 18) & 0x3F];
        encoded += kAlphabet[(group >> 12) & 0x3F];
        encoded += kAlphabet[(group >> 6) & 0x3F];
        encoded += kAlphabet[group & 0x3F];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t group = std::uint32_t{bytes[i]} << 16;
        if (rest == 2)
            group |= std::uint32_t{bytes[i + 1]} << 8;
        encoded += kAlphabet[(group >> 18) & 0x3F];
        encoded += kAlphabet[(group >> 12) & 0x3F];
        encoded += rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=';
        encoded += '=';
    }
    return encoded;
}

}  // namespace korvex::dataservice
