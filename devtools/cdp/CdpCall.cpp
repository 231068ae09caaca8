/*
 * Sends DevTools commands over an open connection, either waiting for the reply (Call) or not
 * (Send). Each overload supplies a builder that puts the call id into its kind of message;
 * CallWith and SendWith pick the id, run the builder and hand the text to SendText. A waiting call
 * is entered in the connection's call table under its id, and its reply is collected from there.
 */
#include "devtools/cdp/AutomationState.h"
#include "devtools/cdp/CdpConnection.h"
#include "devtools/cdp/Connection.h"
#include "devtools/cdp/EscapeNonAscii.h"
#include "devtools/cdp/ReplyError.h"
#include "json/jsondom/JsonDocument.h"
#include "json/jsondom/JsonStringBuffer.h"
#include "json/jsondom/JsonWriter.h"
#include "platform/core/Log.h"
#include "platform/core/Worker.h"

#include <chrono>
#include <functional>

namespace korvex::devtools {

namespace {

using BuildText = std::function<std::string(std::int64_t id)>;

// Splices the id in as text, without parsing: with id 7, {"method":"X"} becomes
// {"id":7,"method":"X"}.
std::string WithLeadingId(std::string_view message, std::int64_t id)
{
    const std::size_t brace = message.find('{');
    if (brace == std::string_view::npos)
        return std::string(message);
    const std::size_t next = message.find_first_not_of(" \t\r\n", brace + 1);
    // An object with no members takes no comma, since {"id":7,} would not be JSON.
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

// Changes the caller's document, which keeps the id afterwards. A message that is not an object
// gives an empty text, which SendText refuses.
std::string WithTrailingId(json::JsonDocument& message, std::int64_t id)
{
    if (!message.IsObject())
        return {};
    // A command that carries an id already gets this one instead: the browser refuses two.
    message.RemoveMember("id");
    message.AddMemberInt64("id", id, message.GetAllocator());
    return message.ToText();
}

// Expects the outer object still open, and closes it after adding the id. The empty text on
// failure makes SendText report an invalid command.
std::string ClosedWithId(json::JsonWriter& writer, json::JsonStringBuffer& buffer, std::int64_t id)
{
    // Only a command that is complete JSON once closed goes out.
    if (!writer.Key("id") || !writer.Int64(id) || !writer.EndObject() || !writer.IsComplete())
        return {};
    return buffer.GetString();
}

CdpError SendText(AutomationState& state, ConnectionId connectionId, std::string text)
{
    if (text.empty())
        return {CdpFailure::InvalidCommand, "empty or unfinished command"};
    // Escaped before tracing, so the trace shows the text as it is sent.
    if (HasNonAscii(text))
        text = EscapeNonAscii(text);
    if (platform::ProtocolTraceOn())
        platform::TraceProtocolFrame("send", connectionId, text);
    if (!state.agent->SendWebSocketMessage(connectionId, std::move(text)))
        return {CdpFailure::TransportClosed, "write: the frame was refused"};
    return {};
}

// Why a call that sent its command took no reply.
CdpError NoReplyCause(const Connection& connection, int timeoutMs)
{
    // A release or a stop can end the wait early, so both are ruled out before the time limit is
    // blamed.
    if (connection.IsReleased())
        return connection.ReleaseCause();
    if (platform::StopRequested())
        return {CdpFailure::Stopped, "the calling worker was asked to stop"};
    return {CdpFailure::TimedOut, "no reply within " + std::to_string(timeoutMs) + " ms"};
}

// Leases a wait event, registers the call, sends, waits, then collects the reply. A browser that
// answers with an error still counts as having replied: the code is kCallReplied and the error is
// filled from the reply.
CallResult CallWith(ConnectionKey connectionKey, const BuildText& build)
{
    CallResult result;
    AutomationState* state = Automation();
    std::shared_ptr<Connection> connection = ConnectionOf(connectionKey);
    if (state == nullptr || !connection) {
        result.error = {CdpFailure::NotConnected, "no open connection " + std::to_string(connectionKey)};
        return result;
    }
    EventPool::Lease lease = connection->WaitEvents().Acquire();
    if (!lease.event) {
        result.error = {CdpFailure::NotConnected, "no wait event could be had"};
        return result;
    }

    const std::int64_t id = NextCallId(*state);
    lease.event->Arm(id);
    // Registered before sending, because the reply can arrive on another thread before the send
    // returns. Take below runs on every path from here, so a failed send leaves no entry behind.
    connection->Calls().Add(id, lease.event);

    // A connection released after the look-up above no longer wakes this call; check before sending.
    const int timeoutMs = state->replyTimeoutMs.load();
    if (connection->IsReleased()) {
        result.error = connection->ReleaseCause();
    } else if (CdpError sent = SendText(*state, connection->Id(), build(id))) {
        result.error = std::move(sent);
    } else {
        // The outcome of the wait is not examined: whether a reply, a release, a stop or the time
        // limit ended it is worked out afterwards.
        lease.event->Wait(std::chrono::milliseconds(timeoutMs), platform::CurrentStopToken());
        result.code = kCallNoReply;
    }
    // The reply may have come just as the wait ended; it is taken whenever it is there.
    if (std::optional<std::string> reply = connection->Calls().Take(id); reply && result.code == kCallNoReply) {
        result.code = kCallReplied;
        result.reply = std::move(*reply);
        result.error = BrowserErrorOf(result.reply);
    } else if (result.code == kCallNoReply) {
        result.error = NoReplyCause(*connection, timeoutMs);
    }
    // Given back after Take, when the call table no longer ties the event to this id and another
    // call can lease it.
    connection->WaitEvents().Release(lease);
    // Errors reported by the browser are left to the caller; the log line is for calls that failed
    // on this side.
    if (result.error && result.error.failure != CdpFailure::BrowserError)
        platform::LogDebug("cdp", "call " + std::to_string(id) + " failed: " + Describe(result.error));
    return result;
}

// True means the frame was accepted for sending, not that the browser carried the command out. The
// message gets an id, but no call is registered for it.
bool SendWith(ConnectionId connectionId, const BuildText& build, CdpError* error)
{
    AutomationState* state = Automation();
    CdpError cause;
    if (state == nullptr || !state->registry.FindById(connectionId))
        cause = {CdpFailure::NotConnected, "no open connection " + std::to_string(connectionId)};
    else
        cause = SendText(*state, connectionId, build(NextCallId(*state)));
    if (cause)
        platform::LogDebug("cdp", "send failed: " + Describe(cause));
    // Written on success too, so an error left from an earlier send is cleared.
    if (error != nullptr)
        *error = cause;
    return !cause;
}

}  // namespace

// The connection is found by its key alone. Capturing the arguments by view or reference works
// because CallWith runs the builder before it returns.
CallResult Call(ConnectionId, std::string_view message, ConnectionKey connectionKey)
{
    return CallWith(connectionKey, [message](std::int64_t id) { return WithLeadingId(message, id); });
}

CallResult Call(ConnectionId, json::JsonDocument& message, ConnectionKey connectionKey)
{
    return CallWith(connectionKey, [&message](std::int64_t id) { return WithTrailingId(message, id); });
}

CallResult Call(ConnectionId, json::JsonWriter& writer, json::JsonStringBuffer& buffer, ConnectionKey connectionKey)
{
    return CallWith(connectionKey, [&writer, &buffer](std::int64_t id) { return ClosedWithId(writer, buffer, id); });
}

bool Send(ConnectionId connectionId, json::JsonDocument& message, CdpError* error)
{
    return SendWith(connectionId, [&message](std::int64_t id) { return WithTrailingId(message, id); }, error);
}

bool Send(ConnectionId connectionId, json::JsonWriter& writer, json::JsonStringBuffer& buffer, CdpError* error)
{
    return SendWith(
        connectionId, [&writer, &buffer](std::int64_t id) { return ClosedWithId(writer, buffer, id); }, error);
}

}  // namespace korvex::devtools
