#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korvex::devtools {

// How an incoming message is treated, decided from its head alone so that large replies and
// ignored events are never parsed on the networking thread.
enum class MessageKind {
    Event = 0,       // an event handled on the dispatch pool
    Reply = 1,       // {"id":N,... matched to its waiting call without parsing
    ErrorReply = 2,  // {"error":{... parsed to find an id
    Console,         // Runtime.consoleAPICalled, handled at once on the receiving thread
    Dropped,
};

inline constexpr std::size_t kMessageHeadBytes = 55;

MessageKind ClassifyMessage(std::string_view message);

// The id of a reply: the decimal text between {"id": and the first comma of the head.
// 0 when there is no such comma, the text is not a number, or the id is 0 or less.
std::int64_t ReplyIdFromHead(std::string_view message);

}  // namespace korvex::devtools
