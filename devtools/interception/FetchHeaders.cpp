/*
 * Translates headers between the browser's array of name and value pairs and a JSON object with
 * one member per name. Repeated headers are folded into one value on the way in and split again on
 * the way out, so the newline is the separator both directions depend on. Both walk their input
 * from front to back, which keeps the headers in the order they came.
 */
#include "devtools/interception/FetchHeaders.h"

#include "devtools/interception/WrittenJson.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>
#include <vector>

namespace korvex::devtools {

namespace {

bool SameName(std::string_view a, std::string_view b)
{
    // Comparing the sizes first keeps std::equal from reading past the end of b. The cast matters
    // because std::tolower is undefined for a negative char.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string TextOf(const json::JsonValue& value)
{
    return value.IsString() ? value.GetString() : value.ToText();
}

}  // namespace

std::string HeaderArrayToObject(const json::JsonValue& headers)
{
    // A vector rather than a map, so that members are written in the order in which their names
    // first appeared.
    std::vector<std::pair<std::string, std::string>> merged;
    for (std::size_t i = 0; i < headers.GetSize(); ++i) {
        const json::JsonValue header = headers.GetAt(i);
        std::string name = header.FindMember("name").GetString();
        std::string value = header.FindMember("value").GetString();
        auto found = std::find_if(merged.begin(), merged.end(), [&](const auto& m) { return SameName(m.first, name); });
        // "Set-Cookie: a=1" followed by "set-cookie: b=2" ends as one member "Set-Cookie" with the
        // value "a=1\nb=2".
        if (found == merged.end())
            merged.emplace_back(std::move(name), std::move(value));
        else
            found->second.append("\n").append(value);
    }
    return WrittenJson([&](json::JsonWriter& writer) {
        writer.StartObject();
        for (const auto& [name, value] : merged) {
            writer.Key(name);
            writer.String(value);
        }
        writer.EndObject();
    });
}

void WriteHeaderArray(json::JsonWriter& writer, const json::JsonValue& headers)
{
    std::vector<std::string> names;
    std::vector<json::JsonValue> values;
    headers.GetMembers(&names, &values);
    writer.StartArray();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string value = TextOf(values[i]);
        std::string_view rest = value;
        // The body runs at least once, so an empty value still gives one header with an empty
        // value. "a=1\nb=2" gives two entries; on the last line lineEnd is npos and substr takes
        // all that is left.
        for (;;) {
            const std::size_t lineEnd = rest.find('\n');
            writer.StartObject();
            writer.Key("name");
            writer.String(names[i]);
            writer.Key("value");
            writer.String(rest.substr(0, lineEnd));
            writer.EndObject();
            if (lineEnd == std::string_view::npos)
                break;
            rest.remove_prefix(lineEnd + 1);
        }
    }
    writer.EndArray();
}

}  // namespace korvex::devtools
