#include "app/workbook/CellText.h"

namespace korvex::app {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at the start of `text`, 0 when it is not one.
std::size_t SequenceLength(std::string_view text, char32_t& codePoint)
{
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (byte(i) & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    const bool overlong = (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000);
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    if (overlong || surrogate || codePoint > 0x10FFFF)
        return 0;
    return length;
}

}  // namespace

bool FitsCell(std::string_view text)
{
    std::size_t units = 0;
    while (!text.empty()) {
        char32_t codePoint = 0;
        const std::size_t length = SequenceLength(text, codePoint);
        if (length == 0 || codePoint == 0)
            return false;
        units += codePoint >= 0x10000 ? 2 : 1;
        if (units > kMaxCellTextUnits)
            return false;
        text.remove_prefix(length);
    }
    return true;
}

std::string CellText(std::string_view text)
{
    if (FitsCell(text))
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t units = 0;
    while (!text.empty()) {
        char32_t codePoint = 0;
        std::size_t length = SequenceLength(text, codePoint);
        std::string_view character = text.substr(0, length);
        if (length == 0 || codePoint == 0) {
            length = 1;
            character = kReplacement;
            codePoint = 0xFFFD;
        }
        units += codePoint >= 0x10000 ? 2 : 1;
        if (units > kMaxCellTextUnits)
            break;
        out += character;
        text.remove_prefix(length);
    }
    return out;
}

}  // namespace korvex::app
