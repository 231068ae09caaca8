#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korvex::devtools {

// How an incoming message is treated, decided from its head alone so that large replies and
// ignored events are never parsed on the networking thread.
enum class MessageKind {
    Event,       // {"method":"... of an event that some family of operations handles
    Reply,       // {"id":N,... matched to its waiting call without parsing
    ErrorReply,  // {"error":{... parsed to find an id
    Dropped,
};

inline constexpr std::size_t kMessageHeadBytes = 55;

struct EventRoute;

// The kind of the message; for an event, `route` (when given) gets the route that handles it.
MessageKind ClassifyMessage(std::string_view message, const EventRoute** route = nullptr);

// The method an event names in its head: the text between "method":" and the next quote, both in
// the first kMessageHeadBytes bytes; empty when there is none.
std::string_view EventMethodFromHead(std::string_view message);

// The id of a reply: the decimal text between {"id": and the first comma of the head.
// 0 when there is no such comma, the text is not a number, or the id is 0 or less.
std::int64_t ReplyIdFromHead(std::string_view message);

}  // namespace korvex::devtools
