/*
 * Cuts a text into lines in one scan from left to right, copying each line into a string of its
 * own.
 */
#include "platform/core/TextLines.h"

namespace korvex::platform {

std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool lastLine = end == std::string_view::npos;
        if (lastLine)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        // A CR goes only when an LF follows it: "a\r\nb\r" gives "a" and "b\r".
        if (!lastLine && line.ends_with('\r'))
            line.remove_suffix(1);
        lines.emplace_back(line);
        start = end + 1;
    }
    return lines;
}

}  // namespace korvex::platform
