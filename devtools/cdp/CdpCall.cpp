#include "devtools/cdp/AutomationState.h"
#include "devtools/cdp/CdpConnection.h"
#include "devtools/cdp/EscapeNonAscii.h"
#include "json/jsondom/JsonDocument.h"
#include "json/jsondom/JsonStringBuffer.h"
#include "json/jsondom/JsonWriter.h"
#include "platform/core/Worker.h"

#include <chrono>
#include <functional>

namespace korvex::devtools {

namespace {

using BuildText = std::function<std::string(std::int64_t id)>;

std::string WithLeadingId(std::string_view message, std::int64_t id)
{
    const std::size_t brace = message.find('{');
    if (brace == std::string_view::npos)
        return std::string(message);
    const std::size_t next = message.find_first_not_of(" \t\r\n", brace + 1);
    const bool emptyObject = next != std::string_view::npos && message[next] == '}';
    std::string text;
    text.reserve(message.size() + 24);
    text.append(message.substr(0, brace));
    text.append("{\"id\":");
    text.append(std::to_string(id));
    if (!emptyObject)
        text.push_back(',');
    text.append(message.substr(brace + 1));
    return text;
}

std::string WithTrailingId(json::JsonDocument& message, std::int64_t id)
{
    if (!message.IsObject())
        return {};
    message.AddMemberInt64("id", id, message.GetAllocator());
    return message.ToText();
}

std::string ClosedWithId(json::JsonWriter& writer, json::JsonStringBuffer& buffer, std::int64_t id)
{
    // Only a command that is complete JSON once closed goes out.
    if (!writer.Key("id") || !writer.Int64(id) || !writer.EndObject() || !writer.IsComplete())
        return {};
    return buffer.GetString();
}

bool SendText(AutomationState& state, ConnectionId connectionId, std::string text)
{
    if (text.empty())
        return false;
    if (HasNonAscii(text))
        text = EscapeNonAscii(text);
    return state.agent->SendWebSocketMessage(connectionId, std::move(text));
}

CallResult CallWith(ConnectionId connectionId, ConnectionKey connectionKey, const BuildText& build)
{
    AutomationState* state = Automation();
    if (state == nullptr)
        return {};
    std::shared_ptr<SlotState> slot = state->slots.Find(connectionKey);
    if (!slot)
        return {};
    EventPool::Lease lease = slot->events.Acquire();
    if (!lease.event)
        return {};

    const std::int64_t id = NextCallId(*state);
    lease.event->Arm(id);
    state->pendingCalls.Add(id, connectionKey, lease.event);

    CallResult result;
    // A slot released after the look-up above no longer wakes this call; check before sending.
    if (!slot->released.load() && SendText(*state, connectionId, build(id))) {
        lease.event->Wait(std::chrono::milliseconds(state->replyTimeoutMs.load()), platform::CurrentStopToken());
        result.code = kCallNoReply;
    }
    // The reply may have come just as the wait ended; it is taken whenever it is there.
    if (std::optional<std::string> reply = state->pendingCalls.Take(id); reply && result.code == kCallNoReply) {
        result.code = kCallReplied;
        result.reply = std::move(*reply);
    }
    slot->events.Release(lease);
    return result;
}

bool SendWith(ConnectionId connectionId, const BuildText& build)
{
    AutomationState* state = Automation();
    if (state == nullptr)
        return false;
    return SendText(*state, connectionId, build(NextCallId(*state)));
}

}  // namespace

CallResult Call(ConnectionId connectionId, std::string_view message, ConnectionKey connectionKey)
{
    return CallWith(connectionId, connectionKey, [message](std::int64_t id) { return WithLeadingId(message, id); });
}

CallResult Call(ConnectionId connectionId, json::JsonDocument& message, ConnectionKey connectionKey)
{
    return CallWith(connectionId, connectionKey, [&message](std::int64_t id) { return WithTrailingId(message, id); });
}

CallResult Call(ConnectionId connectionId, json::JsonWriter& writer, json::JsonStringBuffer& buffer,
                ConnectionKey connectionKey)
{
    return CallWith(connectionId, connectionKey,
                    [&writer, &buffer](std::int64_t id) { return ClosedWithId(writer, buffer, id); });
}

bool Send(ConnectionId connectionId, json::JsonDocument& message)
{
    return SendWith(connectionId, [&message](std::int64_t id) { return WithTrailingId(message, id); });
}

bool Send(ConnectionId connectionId, json::JsonWriter& writer, json::JsonStringBuffer& buffer)
{
    return SendWith(connectionId, [&writer, &buffer](std::int64_t id) { return ClosedWithId(writer, buffer, id); });
}

}  // namespace korvex::devtools
