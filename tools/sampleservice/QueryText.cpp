/*
 * Turns the raw request target into decoded parameters, and the keyword parameter into text.
 * ParseQuery splits first and then runs PercentDecode on each name and value; DecodeKeyword undoes
 * two further layers, base64 outside and percent escapes inside. The functions share no state.
 */
#include "tools/sampleservice/QueryText.h"

namespace korvex::sampleservice {

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

}  // namespace

std::map<std::string, std::string> ParseQuery(std::string_view target)
{
    std::map<std::string, std::string> params;
    const auto question = target.find('?');
    if (question == std::string_view::npos)
        return params;
    std::string_view rest = target.substr(question + 1);
    const auto fragment = rest.find('#');
    if (fragment != std::string_view::npos)
        rest = rest.substr(0, fragment);
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const std::string_view item = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
        if (item.empty())
            continue;
        // Splitting comes before decoding, so an escaped %26 or %3D stays inside its value. Only
        // the first "=" splits, which keeps base64 padding in the value; an item without "=" gets
        // an empty value.
        const auto equals = item.find('=');
        std::string name = PercentDecode(item.substr(0, equals));
        std::string value = equals == std::string_view::npos ? std::string{} : PercentDecode(item.substr(equals + 1));
        // emplace keeps the first value when a name comes twice.
        params.emplace(std::move(name), std::move(value));
    }
    return params;
}

std::string PercentDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text: in "a%4" the "%" is copied as it is.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

bool Base64Decode(std::string_view text, std::string& bytes)
{
    while (!text.empty() && text.back() == '=')
        text.remove_suffix(1);
    // Two or three left-over characters give one or two bytes, but a single one holds only 6 bits.
    if (text.size() % 4 == 1)
        return false;
    bytes.clear();
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        const int value = Base64Value(c);
        if (value < 0)
            return false;
        // In "SGk=", S (18) and G (6) make 1158 with 12 bits; 1158 >> 4 is 72, "H", and 4 bits
        // wait for the next character.
        buffer = (buffer << 6) | static_cast<unsigned>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return true;
}

std::string DecodeKeyword(std::string_view parameter)
{
    std::string urlEncoded;
    if (!Base64Decode(parameter, urlEncoded))
        return std::string(parameter);
    return PercentDecode(urlEncoded);
}

}  // namespace korvex::sampleservice
