#pragma once

#include "devtools/cdp/CdpConnection.h"
#include "json/jsondom/JsonDocument.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace korvex::devtools {

class Connection;

// One parsed event of a connection, as the routes of the event families see it.
struct CdpEvent {
    Connection& connection;
    const std::string& message;
    json::JsonDocument& document;
    std::string sessionId;  // top-level "sessionId": the child session the event belongs to

    ConnectionId Id() const;
    ConnectionKey Key() const;
    std::string Text(std::string_view pointer) const;
    std::int64_t Integer(std::string_view pointer) const;
    bool Bool(std::string_view pointer) const;
    std::string Json(std::string_view pointer) const;
};

// Sends a handler's answer to an event as a command with `method` (and the event's "sessionId"),
// replacing members of those names that the answer has already; nothing is sent when the answer is
// not a JSON object or `complete` refuses it.
void SendEventAnswer(const CdpEvent& event, const std::string& answer, std::string_view method,
                     const std::function<bool(json::JsonDocument&)>& complete = {});

// How a family of operations takes the events it handles: the method, what to do, optionally
// whether the connection wants the event at all (an event nobody wants is dropped unparsed), and
// whether it must wait its turn behind the connection's earlier events.
struct EventRoute {
    std::string_view method;
    void (*handle)(const CdpEvent&);
    bool (*wanted)(Connection&) = nullptr;
    // Handled in arrival order on the connection's queue; false: at once on the receiving thread,
    // by a route that only takes note and hands the rest to Connection::PostEvent (held requests,
    // whose time limit counts from their arrival).
    bool ordered = true;
};

// Every route of every family; a method routed twice keeps its first route.
const EventRoute* FindEventRoute(std::string_view method);

// The families' routes, one function each, listed once in FindEventRoute.
std::span<const EventRoute> FrameEventRoutes();
std::span<const EventRoute> TargetEventRoutes();
std::span<const EventRoute> PageEventRoutes();
std::span<const EventRoute> DebuggerEventRoutes();
std::span<const EventRoute> ConsoleEventRoutes();
std::span<const EventRoute> NetworkEventRoutes();
std::span<const EventRoute> InterceptionEventRoutes();

}  // namespace korvex::devtools
