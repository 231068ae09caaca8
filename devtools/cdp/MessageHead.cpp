/*
 * Sorts incoming messages by plain text search in their first bytes, without building a JSON
 * document. Replies are recognised by prefix, events by looking up their method among the routes,
 * and what matches nothing is dropped.
 */
#include "devtools/cdp/MessageHead.h"

#include "devtools/cdp/CdpEvent.h"

#include <charconv>

namespace korvex::devtools {

MessageKind ClassifyMessage(std::string_view message, const EventRoute** route)
{
    const std::string_view head = message.substr(0, kMessageHeadBytes);
    if (head.starts_with("{\"id\":"))
        return MessageKind::Reply;
    if (const EventRoute* found = FindEventRoute(EventMethodFromHead(message))) {
        if (route != nullptr)
            *route = found;
        return MessageKind::Event;
    }
    if (head.starts_with("{\"error\":{"))
        return MessageKind::ErrorReply;
    return MessageKind::Dropped;
}

std::string_view EventMethodFromHead(std::string_view message)
{
    constexpr std::string_view key = "\"method\":\"";
    const std::string_view head = message.substr(0, kMessageHeadBytes);
    const std::size_t start = head.find(key);
    if (start == std::string_view::npos)
        return {};
    const std::size_t first = start + key.size();
    // For a message starting {"method":" the name begins at index 11, so its closing quote falls
    // inside the 55-byte head only for names of up to 43 characters; longer ones yield an empty
    // result.
    const std::size_t end = head.find('"', first);
    if (end == std::string_view::npos || end == first)
        return {};
    return head.substr(first, end - first);
}

std::int64_t ReplyIdFromHead(std::string_view message)
{
    constexpr std::string_view prefix = "{\"id\":";
    const std::string_view head = message.substr(0, kMessageHeadBytes);
    if (!head.starts_with(prefix))
        return 0;
    const std::size_t comma = head.find(',', prefix.size());
    if (comma == std::string_view::npos)
        return 0;
    std::int64_t id = 0;
    const char* first = head.data() + prefix.size();
    const char* last = head.data() + comma;
    const auto [end, error] = std::from_chars(first, last, id);
    // The number must fill the whole span: {"id":42,"result" gives 42, while 4x stops at the x and
    // gives 0.
    if (error != std::errc() || end != last || id <= 0)
        return 0;
    return id;
}

}  // namespace korvex::devtools
