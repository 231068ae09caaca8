/*
 * Tests and repairs text for a cell by walking it one UTF-8 sequence at a time and counting the
 * UTF-16 units it will take. CellText copies text that passes FitsCell and rebuilds the rest under
 * the same limit.
 */
#include "app/workbook/CellText.h"

#include "platform/core/Utf8Text.h"

namespace korvex::app {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

bool FitsCell(std::string_view text)
{
    std::size_t units = 0;
    while (!text.empty()) {
        // Most of a comment's bytes are ASCII: those need no decoding (the export checks every cell).
        const auto first = static_cast<unsigned char>(text.front());
        // A NUL is excluded here so that it reaches the check below and is refused.
        if (first != 0 && first < 0x80) {
            if (++units > kMaxCellTextUnits)
                return false;
            text.remove_prefix(1);
            continue;
        }
        char32_t codePoint = 0;
        const std::size_t length = platform::DecodeUtf8Sequence(text, 0, codePoint);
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
        std::size_t length = platform::DecodeUtf8Sequence(text, 0, codePoint);
        std::string_view character = text.substr(0, length);
        // Stepping one byte past the bad spot lets decoding resume at the next byte; a length of 0
        // would loop forever.
        if (length == 0 || codePoint == 0) {
            length = 1;
            character = kReplacement;
            codePoint = 0xFFFD;
        }
        units += codePoint >= 0x10000 ? 2 : 1;
        // Tested before appending: after 32766 units an emoji would make 32768, so it is left out
        // whole.
        if (units > kMaxCellTextUnits)
            break;
        out += character;
        text.remove_prefix(length);
    }
    return out;
}

}  // namespace korvex::app
