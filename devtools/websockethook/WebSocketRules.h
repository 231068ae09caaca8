#pragma once

#include <cstdint>
#include <string_view>

namespace korvex::devtools {

class DevToolsPage;

// A replace rule of one hooked socket: in every text message sent (or, for a receive rule, handed to
// the page's message handlers) the matches of a regular expression are replaced by `replacement`
// (String.prototype.replace, so "$&" and "$1" keep their meaning).
enum class RuleType : int {
    FirstMatch = 1,  // pattern is the source of a regular expression; its first match
    AllMatches = 2,  // the same, every match
    Literal = 3,     // pattern is itself a literal such as "/a+/i"
};

struct WebSocketRule {
    std::string_view pattern;      // NR
    std::string_view replacement;  // TH
    int passType = 0;              // FX: kept with the rule, not used by the hook
    RuleType type = RuleType::AllMatches;
    bool receive = false;  // JS: received data instead of sent data
    std::int64_t socketId = 0;
};

// Adds the rule unless an identical one is there. False when the document in the context has no
// hook or the pattern is not a valid regular expression (nothing is added then).
bool AddWebSocketRule(DevToolsPage& page, const WebSocketRule& rule, std::string_view contextKey = {});
// Removes the first identical rule; true when the document has the hook.
bool RemoveWebSocketRule(DevToolsPage& page, const WebSocketRule& rule, std::string_view contextKey = {});

// The socket's send filter (or, for `receive`, its receive filter): `body` is JavaScript run with the
// data in `data`, which it may change; what `data` holds at its end is used. An empty body removes
// the filter. True when the document took the filter.
bool SetWebSocketCallback(DevToolsPage& page, std::string_view body, bool receive, std::int64_t socketId,
                          std::string_view contextKey = {});

}  // namespace korvex::devtools
