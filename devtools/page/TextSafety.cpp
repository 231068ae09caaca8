/*
 * Turns arbitrary bytes into well-formed UTF-8 and, on top of that, into a quoted script literal.
 * JsStringLiteral first passes its text through ValidUtf8, which steps through the bytes with
 * SequenceLength, so the escaping loop meets only complete sequences. Nothing is shared between
 * calls.
 */
#include "devtools/page/TextSafety.h"

#include <cstdint>

namespace korvex::devtools {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at `i`, or 0 when it is ill-formed; `taken` receives
// how many bytes its maximal ill-formed subpart covers (at least 1).
std::size_t SequenceLength(std::string_view s, std::size_t i, std::size_t& taken)
{
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    const std::uint8_t lead = byte(i);
    // Starts at 1 so that a bad lead byte still moves ValidUtf8 forward.
    taken = 1;
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so they end in the last branch with
    // stray continuation bytes and leads above 0xF4.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (i + k >= s.size())
            return 0;
        const std::uint8_t next = byte(i + k);
        // Only the second byte has a narrowed range: it rules out overlong forms after 0xE0 and
        // 0xF0, and values above U+10FFFF after 0xF4.
        const std::uint8_t min = k == 1 ? low : 0x80;
        const std::uint8_t max = k == 1 ? high : 0xBF;
        if (next < min || next > max)
            return 0;
        // For E2 82 41, 82 passes and makes this 2, then 41 fails: ValidUtf8 writes one U+FFFD and
        // resumes at 41.
        taken = k + 1;
    }
    return length;
}

}  // namespace

std::string ValidUtf8(std::string_view bytes)
{
    std::string text;
    // Only a first guess: one bad byte grows to the three bytes of U+FFFD.
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t taken = 1;
        const std::size_t length = SequenceLength(bytes, i, taken);
        if (length == 0) {
            text.append(kReplacement);
            i += taken;
        } else {
            text.append(bytes.substr(i, length));
            i += length;
        }
    }
    return text;
}

std::string JsStringLiteral(std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    const std::string valid = ValidUtf8(text);
    std::string literal;
    literal.reserve(valid.size() + 2);
    literal.push_back('"');
    for (std::size_t i = 0; i < valid.size(); ++i) {
        const auto c = static_cast<unsigned char>(valid[i]);
        switch (c) {
        case '"': literal.append("\\\""); break;
        case '\\': literal.append("\\\\"); break;
        case '\n': literal.append("\\n"); break;
        case '\r': literal.append("\\r"); break;
        case '\t': literal.append("\\t"); break;
        default:
            if (c < 0x20) {
                literal.append("\\u00");
                literal.push_back(kHex[c >> 4]);
                literal.push_back(kHex[c & 0xF]);
            } else if (c == 0xE2 && i + 2 < valid.size() && valid[i + 1] == '\x80' &&
                       (valid[i + 2] == '\xA8' || valid[i + 2] == '\xA9')) {
                // U+2028 and U+2029 end a line in older JavaScript parsers.
                literal.append(valid[i + 2] == '\xA8' ? "\\u2028" : "\\u2029");
                // The loop's own increment skips the third byte.
                i += 2;
            } else {
                literal.push_back(static_cast<char>(c));
            }
        }
    }
    literal.push_back('"');
    return literal;
}

}  // namespace korvex::devtools
