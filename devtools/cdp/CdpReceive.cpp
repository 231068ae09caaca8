/*
 * Feeds what the network agent receives into the connection it belongs to. Body pieces gather in
 * the connection's receive buffer; once the message is complete it is classified, and a reply goes
 * to the call waiting for its id while a wanted event is queued or handled at once. A close takes
 * the connection out of the registry and releases it with a cause, or keeps the cause for an
 * opener that has not registered it yet.
 */
#include "devtools/cdp/CdpReceive.h"

#include "devtools/cdp/AutomationState.h"
#include "devtools/cdp/CdpEvent.h"
#include "devtools/cdp/CdpEventDispatcher.h"
#include "devtools/cdp/Connection.h"
#include "devtools/cdp/MessageHead.h"
#include "json/jsondom/JsonDocument.h"
#include "platform/core/Log.h"

#include <utility>

namespace korvex::devtools {

namespace {

using platform::HandlerResult;
using platform::HttpAgent;

// The agent's extra value holds the connection id, set by OpenConnection right after connecting.
// Null while the connection is not registered, or once it has been taken out.
std::shared_ptr<Connection> ConnectionOfAgent(HttpAgent& agent, ConnectionId connectionId)
{
    AutomationState* state = Automation();
    return state != nullptr ? state->registry.FindById(agent.GetConnectionExtra(connectionId)) : nullptr;
}

void HandOverReply(Connection& connection, std::int64_t id, std::string&& message)
{
    // Calls wait under positive ids; 0 is also what ErrorReplyId gives for a text it cannot parse.
    if (id <= 0)
        return;
    // The reply is handed to the table before the signal, so that the woken call finds it there.
    // Without an event there is nobody to wake.
    if (std::shared_ptr<WaitEvent> event = connection.Calls().StoreReply(id, std::move(message)))
        event->Signal(id);
}

// An error reply that names no id in its head ({"error":{...},"id":N} or none at all); small.
std::int64_t ErrorReplyId(const std::string& message)
{
    json::JsonDocument document;
    return document.Parse(message) ? document.FindMember("id").GetInt64() : 0;
}

HandlerResult OnMessageBody(HttpAgent& agent, ConnectionId connectionId, std::string_view piece)
{
    // A piece for an unregistered connection is dropped, yet the agent is told to go on.
    if (std::shared_ptr<Connection> connection = ConnectionOfAgent(agent, connectionId))
        connection->ReceiveBuffer().append(piece);
    return HandlerResult::GoOn;
}

HandlerResult OnMessageComplete(HttpAgent& agent, ConnectionId connectionId)
{
    std::shared_ptr<Connection> connection = ConnectionOfAgent(agent, connectionId);
    if (!connection)
        return HandlerResult::GoOn;
    // Takes the text and leaves an empty buffer, so the next message starts from nothing however
    // this one ends.
    std::string message = std::exchange(connection->ReceiveBuffer(), std::string());
    if (platform::ProtocolTraceOn())
        platform::TraceProtocolFrame("recv", connectionId, message);

    // Replies are matched here, on the connection they came on: finding the waiting call needs no
    // parsing, and an event handler that waits for a reply of its own is never held up by its queue.
    const EventRoute* route = nullptr;
    switch (ClassifyMessage(message, &route)) {
    case MessageKind::Reply:
        // The parameter is an rvalue reference, so std::move only casts here: the id is read from
        // the intact text whichever argument is evaluated first.
        HandOverReply(*connection, ReplyIdFromHead(message), std::move(message));
        break;
    case MessageKind::ErrorReply:
        HandOverReply(*connection, ErrorReplyId(message), std::move(message));
        break;
    case MessageKind::Event:
        // Asked on arrival, before any parsing or queueing; it is not asked again when a queued
        // event gets its turn.
        if (route->wanted != nullptr && !route->wanted(*connection))
            break;
        if (route->ordered)
            connection->QueueEvent([route, message = std::move(message)](Connection& owner) {
                HandleRoutedEvent(owner, *route, message);
            });
        else
            HandleRoutedEvent(*connection, *route, message);
        break;
    case MessageKind::Dropped:
        break;
    }
    return HandlerResult::GoOn;
}

std::string_view StepName(platform::CloseStep step)
{
    switch (step) {
    case platform::CloseStep::Resolve:
        return "resolve";
    case platform::CloseStep::Connect:
        return "connect";
    case platform::CloseStep::Upgrade:
        return "upgrade";
    case platform::CloseStep::Read:
        return "read";
    case platform::CloseStep::Write:
        return "write";
    case platform::CloseStep::None:
        break;
    }
    return "";
}

// Why the agent ended the connection: who closed it, or which step failed and how.
CdpError CloseCause(const std::optional<platform::CloseReport>& report)
{
    // A missing report is treated like a close the program asked for.
    if (!report || report->reason == platform::CloseReason::Requested)
        return {CdpFailure::TransportClosed, "closed by the program"};
    if (report->reason == platform::CloseReason::PeerClosed)
        return {CdpFailure::TransportClosed, "closed by the browser"};
    std::string text(StepName(report->step));
    // With a step the text reads "connect failed"; with no step it is just "failed", without a
    // leading space. An error text follows after a colon.
    text.append(text.empty() ? "failed" : " failed");
    if (!report->error.empty())
        text.append(": ").append(report->error);
    return {CdpFailure::TransportClosed, std::move(text)};
}

void OnClose(HttpAgent& agent, ConnectionId connectionId, platform::CloseReason reason)
{
    AutomationState* state = Automation();
    if (state == nullptr)
        return;
    CdpError cause = CloseCause(agent.GetCloseReport(connectionId));
    // Removing hands the connection to one taker: if CloseConnection or ReleaseConnectionState was
    // first, nothing is found here and their cause stands.
    std::shared_ptr<Connection> connection = state->registry.Remove(connectionId);
    if (!connection) {
        // Ended before OpenConnection could register it: kept for the opener to read.
        state->earlyCloses.Remember(connectionId, std::move(cause));
        return;
    }
    // A requested close is expected and stays out of the log.
    if (reason != platform::CloseReason::Requested)
        platform::LogWarning("cdp", "connection " + std::to_string(connectionId) + " ended: " + Describe(cause));
    // Wakes the calls still waiting on the connection. If it was released already, the earlier
    // cause is kept.
    connection->Release(std::move(cause));
}

}  // namespace

platform::HttpAgentHandlers MakeReceiveHandlers()
{
    platform::HttpAgentHandlers handlers;
    handlers.onWebSocketMessageBody = OnMessageBody;
    handlers.onWebSocketMessageComplete = OnMessageComplete;
    handlers.onClose = OnClose;
    return handlers;
}

}  // namespace korvex::devtools
