/*
 * Carries an event to the handler of its method in two steps: the message head picks the route and
 * the connection is asked whether it wants the event, and only then is the text parsed and
 * handled. A caller that has the route already enters at the second step.
 */
#include "devtools/cdp/CdpEventDispatcher.h"

#include "devtools/cdp/AutomationState.h"
#include "devtools/cdp/CdpEvent.h"
#include "devtools/cdp/Connection.h"
#include "devtools/cdp/MessageHead.h"
#include "json/jsondom/JsonDocument.h"

namespace korvex::devtools {

void HandleEvent(Connection& connection, const std::string& message)
{
    const EventRoute* route = FindEventRoute(EventMethodFromHead(message));
    if (route != nullptr && (route->wanted == nullptr || route->wanted(connection)))
        HandleRoutedEvent(connection, *route, message);
}

void HandleRoutedEvent(Connection& connection, const EventRoute& route, const std::string& message)
{
    json::JsonDocument document;
    if (!document.Parse(message) || !document.IsObject())
        return;
    // The head named the method; the parsed text must name the same one.
    if (document.FindMember("method").GetString() != route.method)
        return;
    // The event refers to the local document and the caller's message, so a handler must copy
    // whatever it needs after it returns.
    const CdpEvent event{connection, message, document, document.FindMember("sessionId").GetString()};
    route.handle(event);
}

void DispatchEvent(const std::string& message, ConnectionId, ConnectionKey connectionKey)
{
    // The shared pointer keeps the connection alive until the handler returns, even if it is
    // released meanwhile.
    if (std::shared_ptr<Connection> connection = ConnectionOf(connectionKey))
        HandleEvent(*connection, message);
}

void HandleConsoleEvent(const std::string& message, ConnectionKey connectionKey)
{
    DispatchEvent(message, connectionKey, connectionKey);
}

}  // namespace korvex::devtools
