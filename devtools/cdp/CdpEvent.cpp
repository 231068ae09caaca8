/*
 * Reads values out of a parsed event, answers an event with a command in its session, and finds
 * the route for a method. The route table is built once, on the first lookup, and only read
 * afterwards, so lookups on several threads need no lock of their own.
 */
#include "devtools/cdp/CdpEvent.h"

#include "devtools/cdp/Connection.h"

#include <unordered_map>

namespace korvex::devtools {

ConnectionId CdpEvent::Id() const
{
    return connection.Id();
}

ConnectionKey CdpEvent::Key() const
{
    return connection.Key();
}

std::string CdpEvent::Text(std::string_view pointer) const
{
    return document.GetValueByPointer(pointer).GetString();
}

std::int64_t CdpEvent::Integer(std::string_view pointer) const
{
    return document.GetValueByPointer(pointer).GetInt64();
}

bool CdpEvent::Bool(std::string_view pointer) const
{
    return document.GetValueByPointer(pointer).GetBool();
}

std::string CdpEvent::Json(std::string_view pointer) const
{
    return document.GetValueByPointer(pointer).ToText();
}

void SendEventAnswer(const CdpEvent& event, const std::string& answer, std::string_view method,
                     const std::function<bool(json::JsonDocument&)>& complete)
{
    json::JsonDocument command;
    if (answer.empty() || !command.Parse(answer) || !command.IsObject())
        return;
    // Runs before the method and session are set, so whatever it does to those two members is
    // overwritten below.
    if (complete && !complete(command))
        return;
    json::JsonAllocator* allocator = command.GetAllocator();
    command.RemoveMember("method");
    command.AddMemberString("method", method, allocator);
    // Removed even when the event has no session, so that an answer cannot direct the command to a
    // session of its own.
    command.RemoveMember("sessionId");
    if (!event.sessionId.empty())
        command.AddMemberString("sessionId", event.sessionId, allocator);
    Send(event.Id(), command);
}

const EventRoute* FindEventRoute(std::string_view method)
{
    // Never freed: pool threads may still route events while the process exits.
    static const auto* routes = [] {
        auto* table = new std::unordered_map<std::string_view, const EventRoute*>;
        for (std::span<const EventRoute> family :
             {FrameEventRoutes(), TargetEventRoutes(), PageEventRoutes(), DebuggerEventRoutes(), ConsoleEventRoutes(),
              NetworkEventRoutes(), InterceptionEventRoutes()})
            for (const EventRoute& route : family)
                table->emplace(route.method, &route);
        return table;
    }();
    const auto found = routes->find(method);
    return found == routes->end() ? nullptr : found->second;
}

}  // namespace korvex::devtools
