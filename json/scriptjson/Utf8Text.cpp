/*
 * Repairs text with one scan shared by test and repair: CleanPrefix finds how far the input can
 * stand as it is, and ToValidUtf8 copies that part whole and rewrites only from there. IsCleanUtf8
 * and Repaired rest on the same scan, so they agree with the repair on what is clean. ReplaceAll
 * is a separate substitution on bytes.
 */
#include "json/scriptjson/Utf8Text.h"

#include "platform/core/Utf8Text.h"

namespace korvex::json {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Strict UTF-8 except that surrogates are accepted; the caller pairs or replaces them.
std::size_t DecodeSequence(std::string_view text, std::size_t at, char32_t& codePoint) {
    return platform::DecodeUtf8Sequence(text, at, codePoint, true);
}

bool IsHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// A character beyond U+FFFF, which always takes four bytes.
void AppendSupplementary(std::string& out, char32_t c) {
    // U+1F600, for example, becomes F0 9F 98 80.
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
}

// Length of the valid prefix that needs no rewriting (plain UTF-8 without surrogates).
std::size_t CleanPrefix(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        char32_t c = 0;
        const std::size_t length = DecodeSequence(text, at, c);
        if (length == 0 || IsHighSurrogate(c) || IsLowSurrogate(c)) {
            return at;
        }
        at += length;
    }
    return at;
}

}  // namespace

std::string ToValidUtf8(std::string_view text) {
    std::size_t at = CleanPrefix(text);
    std::string out(text.substr(0, at));
    if (at == text.size()) {
        return out;
    }
    out.reserve(text.size() + 16);
    while (at < text.size()) {
        char32_t c = 0;
        const std::size_t length = DecodeSequence(text, at, c);
        if (length == 0) {
            out += kReplacement;
            // Steps over a single byte, so a valid character right behind a broken one is still
            // found.
            ++at;
            continue;
        }
        if (IsHighSurrogate(c)) {
            char32_t low = 0;
            const std::size_t next = at + length;
            if (next < text.size() && DecodeSequence(text, next, low) == 3 && IsLowSurrogate(low)) {
                // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600.
                AppendSupplementary(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
                at = next + 3;
                continue;
            }
            // Only the high surrogate is consumed here; whatever follows it is decoded afresh in
            // the next round.
            out += kReplacement;
        } else if (IsLowSurrogate(c)) {
            out += kReplacement;
        } else {
            out.append(text.substr(at, length));
        }
        at += length;
    }
    return out;
}

bool IsCleanUtf8(std::string_view text) {
    return CleanPrefix(text) == text.size();
}

// The result views either `text` or `storage`, so both must outlive it; `storage` is left
// untouched when the text is clean.
std::string_view Repaired(std::string_view text, std::string& storage) {
    if (IsCleanUtf8(text)) {
        return text;
    }
    storage = ToValidUtf8(text);
    return storage;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    // An empty `from` would match without moving `start`, and the loop would never end.
    if (from.empty()) {
        return std::string(text);
    }
    std::string out;
    std::size_t start = 0;
    for (std::size_t found = text.find(from); found != std::string_view::npos;
         found = text.find(from, start)) {
        out.append(text.substr(start, found - start));
        out.append(to);
        // The search goes on behind the match, so inserted text is not searched again: "aaa" with
        // "aa" replaced by "a" gives "aa".
        start = found + from.size();
    }
    out.append(text.substr(start));
    return out;
}

}  // namespace korvex::json
