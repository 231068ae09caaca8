/*
 * Checks UTF-8 and builds clean text and script literals on that check. The decoder reports either
 * a sequence's length or how many bytes to skip, and ValidUtf8 walks a text by those two numbers.
 * JsStringLiteral escapes only what ValidUtf8 has returned, so it can work byte by byte without
 * meeting a broken sequence.
 */
#include "platform/core/Utf8Text.h"

namespace korvex::platform {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

// `at` must lie inside the text, since the lead byte is read without a check. After a failure
// codePoint may hold a partial value.
std::size_t DecodeUtf8Sequence(std::string_view text, std::size_t at, char32_t& codePoint, bool allowSurrogates,
                               std::size_t* maximalSubpart)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    std::size_t covered = 1;
    const auto fail = [&] {
        if (maximalSubpart)
            *maximalSubpart = covered;
        return std::size_t{0};
    };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    std::size_t length = 0;
    // Only the second byte's range depends on the lead. E0 and F0 raise its lower end to rule out
    // overlong forms, ED stops at 9F just before the surrogates, and F4 stops at 8F so that
    // U+10FFFF is the top.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED && !allowSurrogates)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        // A stray continuation byte, C0, C1 and F5 to FF cannot start a sequence; one byte is
        // covered.
        return fail();
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (at + k >= text.size())
            return fail();
        const unsigned char next = byte(k);
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
            return fail();
        // Each further byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        codePoint = (codePoint << 6) | (next & 0x3F);
        // Counts the bytes accepted so far. E2 82 followed by 41 fails with 2 covered, so one
        // U+FFFD replaces both and 41 is read again as a lead.
        covered = k + 1;
    }
    return length;
}

std::string ValidUtf8(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t codePoint = 0;
        std::size_t covered = 1;
        const std::size_t length = DecodeUtf8Sequence(bytes, at, codePoint, false, &covered);
        if (length == 0) {
            text.append(kReplacement);
            at += covered;
        } else {
            text.append(bytes.substr(at, length));
            at += length;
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
            if (c < 0x20 || c == 0x7F) {
                literal.append("\\u00");
                literal.push_back(kHex[c >> 4]);
                literal.push_back(kHex[c & 0xF]);
            } else if (c == 0xE2 && i + 2 < valid.size() && valid[i + 1] == '\x80' &&
                       (valid[i + 2] == '\xA8' || valid[i + 2] == '\xA9')) {
                // U+2028 and U+2029 end a line in older JavaScript parsers.
                literal.append(valid[i + 2] == '\xA8' ? "\\u2028" : "\\u2029");
                // The loop's own step passes the third byte.
                i += 2;
            } else {
                literal.push_back(static_cast<char>(c));
            }
        }
    }
    literal.push_back('"');
    return literal;
}

}  // namespace korvex::platform
