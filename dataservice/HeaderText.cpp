/*
 * Rewrites header and cookie texts by splitting them into views, filtering or changing the pieces
 * and joining them again. CollectCookies produces the "; " form that MergeCookies reads. Cookie
 * names are compared with case, the Set-Cookie header name without.
 */
#include "dataservice/HeaderText.h"

#include "dataservice/TextOps.h"

#include <algorithm>
#include <vector>

namespace korvex::dataservice {

namespace {

char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string CookieName(std::string_view item)
{
    return std::string(text::Trim(item.substr(0, item.find('='))));
}

// Trimmed, with a final ";" turned into "; " so that it splits like the other separators.
std::vector<std::string_view> CookieItems(std::string_view cookies, std::string& storage)
{
    // The returned views point into storage, so the caller must keep it alive and unchanged while
    // it uses them.
    storage = text::Trim(cookies);
    if (storage.ends_with(';'))
        storage += ' ';
    std::vector<std::string_view> items;
    for (std::string_view item : text::Split(storage, "; ")) {
        if (!item.empty())
            items.push_back(item);
    }
    return items;
}

}  // namespace

std::string NormaliseHeaderNames(std::string_view headers)
{
    std::vector<std::string> lines;
    for (std::string_view line : text::Split(headers, text::kCrLf)) {
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string normalised(line);
        // Only bytes before the colon change: in "content-type: text/html" positions 0 and 8 are
        // raised, and the value keeps its case.
        bool partStart = true;
        for (std::size_t i = 0; i < colon; ++i) {
            if (partStart)
                normalised[i] = UpperAscii(normalised[i]);
            partStart = normalised[i] == '-';
        }
        lines.push_back(std::move(normalised));
    }
    return text::Join(lines, text::kCrLf);
}

std::string MergeCookies(std::string_view older, std::string_view newer)
{
    std::string olderStorage;
    std::string newerStorage;
    const std::vector<std::string_view> olderItems = CookieItems(older, olderStorage);
    const std::vector<std::string_view> newerItems = CookieItems(newer, newerStorage);

    // Merging older "a=1; b=2" with newer "b=3" gives "b=3; a=1".
    std::vector<std::string_view> merged = newerItems;
    for (std::string_view item : olderItems) {
        const std::string name = CookieName(item);
        const bool replaced = std::any_of(newerItems.begin(), newerItems.end(),
                                          [&](std::string_view n) { return CookieName(n) == name; });
        if (!replaced)
            merged.push_back(item);
    }

    std::vector<std::string> kept;
    for (std::string_view item : merged) {
        // Deletions are dropped only after the merge: a newer "a=deleted" must first displace the
        // older "a=1", or the old value would come back.
        if (item.ends_with("=deleted"))
            continue;
        // Whole items are compared, so "a=1" and "a=2" from the same text are both kept.
        if (std::find(kept.begin(), kept.end(), item) == kept.end())
            kept.emplace_back(item);
    }
    return text::Join(kept, "; ");
}

std::string CollectCookies(std::string_view rawHeaders)
{
    std::vector<std::string> values;
    for (std::string_view line : text::Split(rawHeaders, text::kCrLf)) {
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        // Header names are case-insensitive; servers and proxies send "set-cookie" too.
        if (!text::EqualsNoCase(text::Trim(line.substr(0, colon)), "Set-Cookie"))
            continue;
        std::string_view value = line.substr(colon + 1);
        // Cuts off the attributes: "a=1; Path=/" leaves "a=1". Without a ";" find returns npos and
        // the whole value stays.
        value = value.substr(0, value.find(';'));
        values.emplace_back(text::Trim(value));
    }
    return text::Join(values, "; ");
}

}  // namespace korvex::dataservice
