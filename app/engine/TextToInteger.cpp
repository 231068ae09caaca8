/*
 * Reads a leading integer and ignores what follows it, so "-12abc" gives -12; numbers too large
 * stop at the limits instead of overflowing.
 */
#include "app/engine/TextToInteger.h"

#include <cctype>
#include <limits>

namespace korvex::engine {

long long TextToInteger(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Below this bound value * 10 + 9 still fits. Once the maximum is reached, further digits
    // leave it there, and its negation fits too.
    constexpr long long kLimit = std::numeric_limits<long long>::max() / 10 - 9;
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = value < kLimit ? value * 10 + (text[i] - '0') : std::numeric_limits<long long>::max();
    return negative ? -value : value;
}

}  // namespace korvex::engine
