#include "dataservice/Utf8Text.h"

#include <cstdint>

namespace korvex::dataservice {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool IsContinuation(std::uint8_t b)
{
    return (b & 0xC0) == 0x80;
}

// Length of the well-formed sequence at `at`, or 0 when it is ill-formed; `valid` then receives
// the length of its maximal subpart (at least 1), which is replaced by one U+FFFD.
std::size_t SequenceLength(std::string_view bytes, std::size_t at, std::size_t& valid)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[at + i]); };
    const std::uint8_t lead = byte(0);
    valid = 1;
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (at + i >= bytes.size())
            return 0;
        const std::uint8_t b = byte(i);
        const bool ok = i == 1 ? (b >= low && b <= high) : IsContinuation(b);
        if (!ok)
            return 0;
        valid = i + 1;
    }
    return length;
}

}  // namespace

std::string ValidUtf8(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t valid = 0;
        const std::size_t length = SequenceLength(bytes, at, valid);
        if (length > 0) {
            text.append(bytes.substr(at, length));
            at += length;
        } else {
            text += kReplacement;
            at += valid;
        }
    }
    return text;
}

Bytes TextToUtf8(std::string_view text)
{
    return ToBytes(ValidUtf8(text));
}

std::string Utf8ToText(const Bytes& bytes)
{
    std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return ValidUtf8(view.substr(0, view.find('\0')));
}

}  // namespace korvex::dataservice
