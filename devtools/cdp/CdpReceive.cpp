#include "devtools/cdp/CdpReceive.h"

#include "devtools/cdp/AutomationState.h"
#include "devtools/cdp/CdpConnection.h"
#include "devtools/cdp/CdpEventDispatcher.h"
#include "devtools/cdp/MessageHead.h"
#include "json/jsondom/JsonDocument.h"

#include <utility>

namespace korvex::devtools {

namespace {

using platform::HandlerResult;
using platform::HttpAgent;

void HandOverReply(AutomationState& state, std::int64_t id, std::string&& message)
{
    if (id <= 0)
        return;
    if (std::shared_ptr<WaitEvent> event = state.pendingCalls.StoreReply(id, std::move(message)))
        event->Signal(id);
}

HandlerResult OnMessageBody(HttpAgent& agent, ConnectionId connectionId, std::string_view piece)
{
    AutomationState* state = Automation();
    if (state == nullptr)
        return HandlerResult::GoOn;
    if (std::shared_ptr<SlotState> slot = state->slots.Find(agent.GetConnectionExtra(connectionId)))
        slot->receiveBuffer.append(piece);
    return HandlerResult::GoOn;
}

HandlerResult OnMessageComplete(HttpAgent& agent, ConnectionId connectionId)
{
    AutomationState* state = Automation();
    if (state == nullptr)
        return HandlerResult::GoOn;
    const ConnectionKey connectionKey = agent.GetConnectionExtra(connectionId);
    std::shared_ptr<SlotState> slot = state->slots.Find(connectionKey);
    if (!slot)
        return HandlerResult::GoOn;
    std::string message = std::exchange(slot->receiveBuffer, std::string());

    // Replies are matched here rather than on the pool: finding the waiting call needs no parsing,
    // and it saves the reply a thread hand-over. Pool threads blocked in calls of their own (child
    // session preparation) can therefore never hold up the replies they wait for.
    switch (ClassifyMessage(message)) {
    case MessageKind::Reply:
        HandOverReply(*state, ReplyIdFromHead(message), std::move(message));
        break;
    case MessageKind::Console:
        HandleConsoleEvent(message, connectionKey);
        break;
    case MessageKind::Event:
        state->pool->Submit([message = std::move(message), connectionId, connectionKey, arrival = NextEventArrival()] {
            DispatchEvent(message, connectionId, connectionKey, arrival);
        });
        break;
    case MessageKind::ErrorReply:
        state->pool->Submit([message = std::move(message)]() mutable { DispatchErrorReply(std::move(message)); });
        break;
    case MessageKind::Dropped:
        break;
    }
    return HandlerResult::GoOn;
}

void OnClose(HttpAgent& agent, ConnectionId connectionId, platform::CloseReason)
{
    AutomationState* state = Automation();
    if (state == nullptr)
        return;
    const ConnectionKey connectionKey = agent.GetConnectionExtra(connectionId);
    if (state->registry.Remove(connectionId) && connectionKey > 0)
        ReleaseConnectionState(connectionKey);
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

void DispatchErrorReply(std::string message)
{
    AutomationState* state = Automation();
    if (state == nullptr)
        return;
    std::int64_t id = 0;
    {
        json::JsonDocument document;
        if (!document.Parse(message))
            return;
        id = document.FindMember("id").GetInt64();
    }
    HandOverReply(*state, id, std::move(message));
}

}  // namespace korvex::devtools
