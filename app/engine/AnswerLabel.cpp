#include "app/engine/AnswerLabel.h"

#include "platform/core/Utf8Text.h"

#include <algorithm>

namespace korvex::engine {

namespace {

// Whether `text` is written as a JSON number ("330000", "-1.5e3"). The answer is read with every
// number kept as its digits, so this is how a number tells itself apart from a text; a text of
// digits alone names no place either.
bool IsNumberText(std::string_view text)
{
    std::size_t i = text.starts_with('-') ? 1 : 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i > start;
    };
    if (!digits())
        return false;
    if (i < text.size() && text[i] == '.' && (++i, !digits()))
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (!digits())
            return false;
    }
    return i == text.size();
}

}  // namespace

std::string IpLabelAt(const ServicePage& page, std::string_view pointer)
{
    // Read without the script document: a label costs no script evaluation per comment.
    const std::string text = page.Exact(pointer);
    constexpr std::string_view kBlanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos || IsNumberText(text))
        return {};
    std::string label = text.substr(first, text.find_last_not_of(kBlanks) + 1 - first);
    const bool control = std::any_of(label.begin(), label.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
    if (control || label.size() > kMaxIpLabelBytes)
        return {};
    return platform::ValidUtf8(label);
}

std::string RegionOfLabel(std::string_view label)
{
    return std::string(kIpRegionPrefix) + std::string(label);
}

}  // namespace korvex::engine
