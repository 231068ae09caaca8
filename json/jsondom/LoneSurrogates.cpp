#include "json/jsondom/LoneSurrogates.h"

#include <cstring>

namespace korvex::json {

namespace {

constexpr std::size_t kEscapeLength = 6;  // \uXXXX

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code unit of the \u escape at `at`; -1 when there is none there.
long UnitAt(std::string_view text, std::size_t at) {
    // Needs `at` no greater than the size, or the subtraction wraps. The lookup of a second half
    // keeps this, as the first escape was found complete.
    if (text.size() - at < kEscapeLength || text[at] != '\\' || text[at + 1] != 'u') return -1;
    long unit = 0;
    for (std::size_t i = at + 2; i < at + kEscapeLength; ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0) return -1;
        // For D83D this builds 13, 216, 3459 and then 55357, a high surrogate.
        unit = unit * 16 + digit;
    }
    return unit;
}

bool IsHighSurrogate(long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::size_t NextLoneSurrogate(std::string_view text, std::size_t from) {
    std::size_t at = from;
    while (at < text.size()) {
        const void* found = std::memchr(text.data() + at, '\\', text.size() - at);
        if (found == nullptr) return std::string_view::npos;
        at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        const long unit = UnitAt(text, at);
        if (unit < 0) {
            at += 2;  // any other escape, a backslash one included
        } else if (IsHighSurrogate(unit)) {
            if (!IsLowSurrogate(UnitAt(text, at + kEscapeLength))) return at;
            at += 2 * kEscapeLength;
        } else if (IsLowSurrogate(unit)) {
            return at;
        } else {
            at += kEscapeLength;
        }
    }
    return std::string_view::npos;
}

void MendLoneSurrogates(char* text, std::size_t size) {
    const std::string_view view(text, size);
    for (std::size_t at = NextLoneSurrogate(view); at != std::string_view::npos;
         at = NextLoneSurrogate(view, at + kEscapeLength))
        std::memcpy(text + at + 2, "FFFD", 4);
}

}  // namespace korvex::json
