#include "devtools/cdp/CdpEventDispatcher.h"

#include "devtools/cdp/Automation.h"
#include "devtools/cdp/CommandWriter.h"
#include "devtools/cdp/ConnectionLists.h"
#include "devtools/cdp/EventHandlers.h"
#include "json/jsondom/JsonDocument.h"
#include "platform/core/Pause.h"

#include <atomic>
#include <functional>
#include <string_view>
#include <unordered_map>

namespace korvex::devtools {

namespace {

struct Event {
    const std::string& message;
    json::JsonDocument& document;
    ConnectionId connectionId;
    ConnectionKey connectionKey;
    std::uint64_t arrival;
    std::string sessionId;

    std::string Text(std::string_view pointer) const { return document.GetValueByPointer(pointer).GetString(); }
    std::int64_t Integer(std::string_view pointer) const { return document.GetValueByPointer(pointer).GetInt64(); }
    bool Bool(std::string_view pointer) const { return document.GetValueByPointer(pointer).GetBool(); }
    std::string Json(std::string_view pointer) const { return document.GetValueByPointer(pointer).ToText(); }
};

// Adds "method" (and "sessionId" when there is one) to a handler's answer and sends it; nothing
// is sent when the answer is not a JSON object.
void SendAnswer(const Event& event, const std::string& answer, std::string_view method,
                const std::function<bool(json::JsonDocument&)>& complete = {})
{
    json::JsonDocument command;
    if (answer.empty() || !command.Parse(answer) || !command.IsObject())
        return;
    if (complete && !complete(command))
        return;
    json::JsonAllocator* allocator = command.GetAllocator();
    command.AddMemberString("method", method, allocator);
    if (!event.sessionId.empty())
        command.AddMemberString("sessionId", event.sessionId, allocator);
    Send(event.connectionId, command);
}

void OnDialogClosed(const Event& event)
{
    if (auto entry = FindDialogClosedHandler(event.connectionKey); entry && entry->handler)
        entry->handler(event.Bool("/params/result"), event.Text("/params/userInput"), entry->tag);
}

void OnDialogOpening(const Event& event)
{
    auto entry = FindDialogOpeningHandler(event.connectionKey);
    if (!entry || !entry->handler)
        return;
    std::string answer;
    entry->handler(answer, event.Bool("/params/hasBrowserHandler"), event.Text("/params/message"),
                   event.Text("/params/type"), event.Text("/params/url"), event.Text("/params/defaultPrompt"),
                   entry->tag);
    SendAnswer(event, answer, "Page.handleJavaScriptDialog");
}

void OnTargetDestroyed(const Event& event)
{
    ForgetDestroyedTarget(event.connectionKey, event.Text("/params/targetId"));
}

void OnAttachedToTarget(const Event& event)
{
    PrepareAttachedSession(event.connectionId, event.connectionKey, event.Text("/params/sessionId"),
                           event.Text("/params/targetInfo/targetId"), event.Text("/params/targetInfo/type"));
}

void OnDownloadWillBegin(const Event& event)
{
    if (auto entry = FindDownloadHandler(event.connectionKey); entry && entry->handler)
        entry->handler(event.Text("/params/frameId"), event.Text("/params/url"), entry->tag);
}

void OnContextCreated(const Event& event)
{
    // Isolated worlds (scripts of extensions or of named worlds) must not stand in for the
    // frame's own context.
    if (event.document.GetValueByPointer("/params/context/auxData/isDefault").IsFalse())
        return;
    RecordExecutionContext(event.connectionKey, event.Integer("/params/context/id"),
                           event.Text("/params/context/auxData/frameId"), event.sessionId);
}

void OnFrameStartedLoading(const Event& event)
{
    MarkFrameStarted(event.connectionKey, event.Text("/params/frameId"), event.arrival);
}

void OnFrameStoppedLoading(const Event& event)
{
    const std::int64_t now = MillisecondClock();
    const std::string frameId = event.Text("/params/frameId");
    const std::string frameKey = JoinKey(frameId, event.sessionId);
    RecordFrameStop(event.connectionKey, frameKey, now);
    // Events are handled in parallel, so the start of this load may still be on its way. A stop
    // that arrived before the latest start (the stop of the previous document, say) leaves the
    // new load alone.
    for (int attempt = 1; attempt <= kFrameStopTries; ++attempt) {
        const FrameStopMark mark = TryMarkFrameStopped(event.connectionKey, frameId, event.arrival);
        if (mark != FrameStopMark::Retry)
            break;
        if (attempt < kFrameStopTries)
            platform::Pause(kFrameStopStepMs);
    }
    if (auto entry = FindFrameStoppedHandler(event.connectionKey); entry && entry->handler)
        entry->handler(now, frameKey, entry->tag);
}

void OnRequestIntercepted(const Event& event)
{
    if (InterceptionDispatcher dispatcher = CurrentInterceptionDispatcher())
        dispatcher(event.message, event.sessionId, event.connectionId, event.connectionKey);
}

void OnDebuggerPaused(const Event& event)
{
    const std::string breakpointId = event.Text("/params/hitBreakpoints/0");
    if (auto entry = FindDebuggerPausedHandler(event.connectionKey); entry && entry->handler) {
        if (auto breakpoint = FindBreakpoint(event.connectionKey, breakpointId))
            entry->handler(entry->tag, breakpoint->label, breakpointId, event.Text("/params/callFrames/0/callFrameId"),
                           event.connectionId, event.sessionId, event.connectionKey);
    }
    CommandWriter resume("Debugger.resume", event.sessionId);
    resume.Send(event.connectionId);
}

void OnFileChooserOpened(const Event& event)
{
    const int version = BrowserMajorVersion();
    if (version < 78)
        return;
    const bool single = event.Text("/params/mode") != "selectMultiple";
    auto entry = FindFileChooserHandler(event.connectionKey);
    if (!entry || !entry->handler)
        return;
    std::string answer;
    entry->handler(answer, single, entry->tag);
    if (version == 78) {
        SendAnswer(event, answer, "Page.handleFileChooser");
        return;
    }
    const std::int64_t backendNodeId = event.Integer("/params/backendNodeId");
    SendAnswer(event, answer, "DOM.setFileInputFiles", [backendNodeId](json::JsonDocument& command) {
        json::JsonValue params = command.FindMember("params");
        if (!params.IsObject())
            return false;
        params.AddMemberInt64("backendNodeId", backendNodeId, command.GetAllocator());
        return true;
    });
}

// Hands the connection's handlers, looked up with `find`, and the event's request id to `call`.
template <typename Find, typename Call>
void WithHandlers(Find find, const Event& event, Call call)
{
    if (auto entry = find(event.connectionKey))
        call(*entry, event.Text("/params/requestId"));
}

void OnWebSocketFrame(const Event& event, WebSocketEventHandlers::FrameHandler WebSocketEventHandlers::*member)
{
    WithHandlers(FindWebSocketEventHandlers, event, [&](const auto& entry, const std::string& requestId) {
        if (const auto& handler = entry.*member)
            handler(requestId, entry.tag, event.Integer("/params/response/opcode"),
                    event.Bool("/params/response/mask"), event.Text("/params/response/payloadData"));
    });
}

using EventAction = void (*)(const Event&);

const std::unordered_map<std::string_view, EventAction>& Actions()
{
    static const std::unordered_map<std::string_view, EventAction> actions = {
        {"Page.javascriptDialogClosed", OnDialogClosed},
        {"Page.javascriptDialogOpening", OnDialogOpening},
        {"Target.targetDestroyed", OnTargetDestroyed},
        {"Target.attachedToTarget", OnAttachedToTarget},
        {"Page.downloadWillBegin", OnDownloadWillBegin},
        {"Runtime.executionContextCreated", OnContextCreated},
        {"Page.frameStoppedLoading", OnFrameStoppedLoading},
        {"Page.frameStartedLoading", OnFrameStartedLoading},
        {"Network.requestIntercepted", OnRequestIntercepted},
        {"Fetch.requestPaused", OnRequestIntercepted},
        {"Debugger.paused", OnDebuggerPaused},
        {"Page.fileChooserOpened", OnFileChooserOpened},
        {"Network.webSocketClosed",
         [](const Event& event) {
             WithHandlers(FindWebSocketEventHandlers, event, [&](const auto& entry, const std::string& requestId) {
                 if (entry.closed)
                     entry.closed(requestId, entry.tag);
             });
         }},
        {"Network.webSocketCreated",
         [](const Event& event) {
             WithHandlers(FindWebSocketEventHandlers, event, [&](const auto& entry, const std::string& requestId) {
                 if (entry.created)
                     entry.created(requestId, entry.tag, event.Text("/params/url"));
             });
         }},
        {"Network.webSocketFrameError",
         [](const Event& event) {
             WithHandlers(FindWebSocketEventHandlers, event, [&](const auto& entry, const std::string& requestId) {
                 if (entry.frameError)
                     entry.frameError(requestId, entry.tag, event.Text("/params/errorMessage"));
             });
         }},
        {"Network.webSocketFrameReceived",
         [](const Event& event) { OnWebSocketFrame(event, &WebSocketEventHandlers::frameReceived); }},
        {"Network.webSocketFrameSent",
         [](const Event& event) { OnWebSocketFrame(event, &WebSocketEventHandlers::frameSent); }},
        {"Network.webSocketHandshakeResponseReceived",
         [](const Event& event) {
             WithHandlers(FindWebSocketEventHandlers, event, [&](const auto& entry, const std::string& requestId) {
                 if (entry.handshakeResponseReceived)
                     entry.handshakeResponseReceived(requestId, entry.tag, event.Json("/params/response"));
             });
         }},
        {"Network.webSocketWillSendHandshakeRequest",
         [](const Event& event) {
             WithHandlers(FindWebSocketEventHandlers, event, [&](const auto& entry, const std::string& requestId) {
                 if (entry.willSendHandshakeRequest)
                     entry.willSendHandshakeRequest(requestId, entry.tag, event.Json("/params/request"));
             });
         }},
        {"Network.requestWillBeSent",
         [](const Event& event) {
             WithHandlers(FindNetworkEventHandlers, event, [&](const auto& entry, const std::string& requestId) {
                 if (entry.requestWillBeSent)
                     entry.requestWillBeSent(requestId, event.sessionId, event.message, entry.tag, event.connectionKey);
             });
         }},
        {"Network.requestServedFromCache",
         [](const Event& event) {
             WithHandlers(FindNetworkEventHandlers, event, [&](const auto& entry, const std::string& requestId) {
                 if (entry.requestServedFromCache)
                     entry.requestServedFromCache(requestId, event.sessionId, entry.tag, event.connectionKey);
             });
         }},
        {"Network.responseReceived",
         [](const Event& event) {
             WithHandlers(FindNetworkEventHandlers, event, [&](const auto& entry, const std::string& requestId) {
                 if (entry.responseReceived)
                     entry.responseReceived(requestId, event.sessionId, event.message, entry.tag, event.connectionKey);
             });
         }},
        {"Network.dataReceived",
         [](const Event& event) {
             WithHandlers(FindNetworkEventHandlers, event, [&](const auto& entry, const std::string& requestId) {
                 if (entry.dataReceived)
                     entry.dataReceived(requestId, event.sessionId, event.Integer("/params/dataLength"),
                                        event.Integer("/params/encodedDataLength"), event.connectionId, entry.tag,
                                        event.connectionKey);
             });
         }},
        {"Network.loadingFinished",
         [](const Event& event) {
             WithHandlers(FindNetworkEventHandlers, event, [&](const auto& entry, const std::string& requestId) {
                 if (entry.loadingFinished)
                     entry.loadingFinished(requestId, event.sessionId, event.Integer("/params/encodedDataLength"),
                                           event.connectionId, entry.tag, event.connectionKey);
             });
         }},
    };
    return actions;
}

}  // namespace

std::uint64_t NextEventArrival()
{
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

void DispatchEvent(const std::string& message, ConnectionId connectionId, ConnectionKey connectionKey)
{
    DispatchEvent(message, connectionId, connectionKey, NextEventArrival());
}

void DispatchEvent(const std::string& message, ConnectionId connectionId, ConnectionKey connectionKey,
                   std::uint64_t arrival)
{
    json::JsonDocument document;
    if (!document.Parse(message) || !document.IsObject())
        return;
    const auto action = Actions().find(document.FindMember("method").GetString());
    if (action == Actions().end())
        return;
    Event event{message, document, connectionId, connectionKey, arrival, document.FindMember("sessionId").GetString()};
    action->second(event);
}

void HandleConsoleEvent(const std::string& message, ConnectionKey connectionKey)
{
    auto entry = FindConsoleHandler(connectionKey);
    if (!entry || !entry->handler)
        return;
    json::JsonDocument document;
    if (!document.Parse(message))
        return;
    const std::string type = document.GetValueByPointer("/params/type").GetString();
    const std::string argumentType = document.GetValueByPointer("/params/args/0/type").GetString();
    const json::JsonValue value = document.GetValueByPointer("/params/args/0/value");
    double number = 0;
    std::int64_t integer = 0;
    std::string text;
    bool flag = false;
    if (argumentType == "string") {
        text = value.GetString();
    } else if (argumentType == "number") {
        number = value.GetDouble();
        integer = value.GetInt64();
    } else if (argumentType == "boolean") {
        flag = value.GetBool();
    }
    entry->handler(type, argumentType, number, integer, text, flag, entry->tag);
}

}  // namespace korvex::devtools
