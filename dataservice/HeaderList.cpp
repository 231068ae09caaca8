/*
 * Holds the pairs in two parallel vectors, one index for each pair, and writes them out as header
 * lines, a query string or a JSON object. New pairs enter through Add, which query parsing and Set
 * also use. Lookups compare names byte for byte, so case matters, and stop at the first match;
 * later duplicates stay in the list and still appear in the output.
 */
#include "dataservice/HeaderList.h"

#include "dataservice/Encoding.h"
#include "dataservice/TextOps.h"
#include "dataservice/Utf8Text.h"

#include <algorithm>
#include <cstdio>

namespace korvex::dataservice {

namespace {

// A JSON string literal: quotes, backslashes and control characters escaped.
std::string JsonString(std::string_view value)
{
    std::string literal = "\"";
    for (char ch : value) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the control
        // character test below; the cast lets UTF-8 bytes through unchanged.
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            literal += '\\';
            literal += ch;
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
            literal += escaped;
        } else {
            literal += ch;
        }
    }
    literal += '"';
    return literal;
}

}  // namespace

void HeaderList::Add(std::string_view name, std::string_view value, bool asUtf8)
{
    names_.push_back(asUtf8 ? ValidUtf8(name) : std::string(name));
    values_.push_back(asUtf8 ? ValidUtf8(value) : std::string(value));
}

void HeaderList::AddFromQueryText(std::string_view query)
{
    for (std::string_view item : text::Split(query, "&")) {
        if (item.empty())
            continue;
        // For a=b=c this gives name a and value c. For a bare a, find returns npos, so substr
        // takes the whole item as the name.
        const std::size_t last = item.rfind('=');
        Add(item.substr(0, item.find('=')), last == std::string_view::npos ? std::string_view() : item.substr(last + 1));
    }
}

std::string HeaderList::Get(std::string_view name) const
{
    const auto it = std::find(names_.begin(), names_.end(), name);
    return it == names_.end() ? std::string() : values_[static_cast<std::size_t>(it - names_.begin())];
}

void HeaderList::Set(std::string_view name, std::string_view value)
{
    const auto it = std::find(names_.begin(), names_.end(), name);
    if (it == names_.end())
        Add(name, value);
    else
        values_[static_cast<std::size_t>(it - names_.begin())] = value;
}

void HeaderList::Remove(std::string_view name)
{
    const auto it = std::find(names_.begin(), names_.end(), name);
    if (it == names_.end())
        return;
    // The value goes first because its index is computed from the iterator, which erasing from
    // names_ invalidates.
    values_.erase(values_.begin() + (it - names_.begin()));
    names_.erase(it);
}

void HeaderList::Clear()
{
    names_.clear();
    values_.clear();
}

std::string HeaderList::ToHeaderText(bool encode) const
{
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < names_.size(); ++i)
        lines.push_back(names_[i] + ": " + (encode ? UrlEncode(values_[i], true, false) : values_[i]));
    return text::Join(lines, text::kCrLf);
}

std::string HeaderList::ToQueryText(bool keepUnreserved) const
{
    std::vector<std::string> items;
    for (std::size_t i = 0; i < names_.size(); ++i)
        items.push_back(UrlEncode(names_[i], keepUnreserved, false) + "=" + UrlEncode(values_[i], keepUnreserved, false));
    return text::Join(items, "&");
}

std::string HeaderList::ToJsonText() const
{
    std::vector<std::string> members;
    // Repeated names give repeated members, and an empty list gives {}.
    for (std::size_t i = 0; i < names_.size(); ++i)
        members.push_back(JsonString(names_[i]) + ":" + JsonString(values_[i]));
    return "{" + text::Join(members, ",") + "}";
}

}  // namespace korvex::dataservice
