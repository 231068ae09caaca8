#include "app/engine/AnswerLabel.h"

#include "json/scriptjson/ScriptJson.h"

#include <algorithm>

namespace korvex::engine {

std::string IpLabelAt(ServicePage& page, std::string_view pointer)
{
    if (page.Kind(pointer) != json::ScriptJson::kKindString)
        return {};
    const std::string text = page.Text(pointer);
    constexpr std::string_view kBlanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos)
        return {};
    std::string label = text.substr(first, text.find_last_not_of(kBlanks) + 1 - first);
    const bool control = std::any_of(label.begin(), label.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
    if (control || label.size() > kMaxIpLabelBytes)
        return {};
    return label;
}

std::string RegionOfLabel(std::string_view label)
{
    return std::string(kIpRegionPrefix) + std::string(label);
}

}  // namespace korvex::engine
