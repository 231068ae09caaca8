// Network and page-WebSocket events, for the handlers a page registered for them. Nothing is
// parsed for a connection without such handlers: a busy page sends many of these.
#include "devtools/cdp/CdpEvent.h"
#include "devtools/cdp/Connection.h"
#include "devtools/cdp/EventHandlers.h"
#include "devtools/cdp/HandlerSlot.h"

namespace korvex::devtools {

namespace {

// Gate for the network routes below. It tells only that an entry is registered, not which of its
// callbacks are set, so each route still tests its own callback before calling it.
bool HasNetworkHandlers(Connection& connection)
{
    return FindHandlerEntry<NetworkEventHandlers>(connection).has_value();
}

// The same gate for the WebSocket routes. The two kinds live in separate slots, so a connection
// with only network handlers does not pass it.
bool HasWebSocketHandlers(Connection& connection)
{
    return FindHandlerEntry<WebSocketEventHandlers>(connection).has_value();
}

// Calls `call` with the connection's handlers of kind `Handlers` and the event's request id.
template <typename Handlers, typename Call>
void WithHandlers(const CdpEvent& event, Call call)
{
    // Looks the entry up again although the gate has already seen one, since it may have been
    // removed in between; then nothing is called. The entry is a copy, so the callback runs
    // without the slot's lock and may replace or remove the registration itself. A callback
    // already running keeps using the old copy, including its tag.
    if (auto entry = FindHandlerEntry<Handlers>(event.connection))
        call(*entry, event.Text("/params/requestId"));
}

// Shared by the received and sent routes, which differ only in the callback they name through the
// member pointer. Both read the frame from /params/response, also for frames the page sent.
void OnWebSocketFrame(const CdpEvent& event, WebSocketEventHandlers::FrameHandler WebSocketEventHandlers::*member)
{
    WithHandlers<WebSocketEventHandlers>(event, [&](const auto& entry, const std::string& requestId) {
        // The payload is passed on exactly as the browser wrote it. For opcode 1 that is the text
        // itself; for a binary frame, opcode 2, it is base64 that the callback has to decode.
        if (const auto& handler = entry.*member)
            handler(requestId, entry.tag, event.Integer("/params/response/opcode"),
                    event.Bool("/params/response/mask"), event.Text("/params/response/payloadData"));
    });
}

// Each row pairs an event name with its handler and the gate for the handler kind it uses. The
// gate must match the type given to WithHandlers: with the wrong one, a connection that registered
// only the right kind would miss the event. Names must also fit the message head; the longest
// here, Network.webSocketHandshakeResponseReceived, has 42 characters and just fits.
constexpr EventRoute kRoutes[] = {
    {"Network.webSocketClosed",
     [](const CdpEvent& event) {
         // WebSocket callbacks get the request id and tag first, then the event's own data. Unlike
         // the network callbacks they receive neither session id nor connection key, so the tag is
         // what links a call to its registration.
         WithHandlers<WebSocketEventHandlers>(event, [&](const auto& entry, const std::string& requestId) {
             if (entry.closed)
                 entry.closed(requestId, entry.tag);
         });
     },
     HasWebSocketHandlers},
    {"Network.webSocketCreated",
     [](const CdpEvent& event) {
         WithHandlers<WebSocketEventHandlers>(event, [&](const auto& entry, const std::string& requestId) {
             if (entry.created)
                 entry.created(requestId, entry.tag, event.Text("/params/url"));
         });
     },
     HasWebSocketHandlers},
    {"Network.webSocketFrameError",
     [](const CdpEvent& event) {
         WithHandlers<WebSocketEventHandlers>(event, [&](const auto& entry, const std::string& requestId) {
             if (entry.frameError)
                 entry.frameError(requestId, entry.tag, event.Text("/params/errorMessage"));
         });
     },
     HasWebSocketHandlers},
    {"Network.webSocketFrameReceived",
     [](const CdpEvent& event) { OnWebSocketFrame(event, &WebSocketEventHandlers::frameReceived); },
     HasWebSocketHandlers},
    {"Network.webSocketFrameSent",
     [](const CdpEvent& event) { OnWebSocketFrame(event, &WebSocketEventHandlers::frameSent); }, HasWebSocketHandlers},
    {"Network.webSocketHandshakeResponseReceived",
     [](const CdpEvent& event) {
         WithHandlers<WebSocketEventHandlers>(event, [&](const auto& entry, const std::string& requestId) {
             // Handed over as a JSON subtree instead of single fields, so the callback picks the
             // parts it needs.
             if (entry.handshakeResponseReceived)
                 entry.handshakeResponseReceived(requestId, entry.tag, event.Json("/params/response"));
         });
     },
     HasWebSocketHandlers},
    {"Network.webSocketWillSendHandshakeRequest",
     [](const CdpEvent& event) {
         WithHandlers<WebSocketEventHandlers>(event, [&](const auto& entry, const std::string& requestId) {
             if (entry.willSendHandshakeRequest)
                 entry.willSendHandshakeRequest(requestId, entry.tag, event.Json("/params/request"));
         });
     },
     HasWebSocketHandlers},
    {"Network.requestWillBeSent",
     [](const CdpEvent& event) {
         WithHandlers<NetworkEventHandlers>(event, [&](const auto& entry, const std::string& requestId) {
             // Passes the whole message, because the callback may need more of the request than
             // the id extracted here. The session id goes with it to tell apart targets that share
             // one connection.
             if (entry.requestWillBeSent)
                 entry.requestWillBeSent(requestId, event.sessionId, event.message, entry.tag, event.Key());
         });
     },
     HasNetworkHandlers},
    {"Network.requestServedFromCache",
     [](const CdpEvent& event) {
         WithHandlers<NetworkEventHandlers>(event, [&](const auto& entry, const std::string& requestId) {
             if (entry.requestServedFromCache)
                 entry.requestServedFromCache(requestId, event.sessionId, entry.tag, event.Key());
         });
     },
     HasNetworkHandlers},
    {"Network.responseReceived",
     [](const CdpEvent& event) {
         WithHandlers<NetworkEventHandlers>(event, [&](const auto& entry, const std::string& requestId) {
             if (entry.responseReceived)
                 entry.responseReceived(requestId, event.sessionId, event.message, entry.tag, event.Key());
         });
     },
     HasNetworkHandlers},
    {"Network.dataReceived",
     [](const CdpEvent& event) {
         WithHandlers<NetworkEventHandlers>(event, [&](const auto& entry, const std::string& requestId) {
             // Both lengths are passed because they can differ: the encoded one counts bytes as
             // transferred, which compression can make smaller than the data length.
             if (entry.dataReceived)
                 entry.dataReceived(requestId, event.sessionId, event.Integer("/params/dataLength"),
                                    event.Integer("/params/encodedDataLength"), event.Id(), entry.tag, event.Key());
         });
     },
     HasNetworkHandlers},
    {"Network.loadingFinished",
     [](const CdpEvent& event) {
         WithHandlers<NetworkEventHandlers>(event, [&](const auto& entry, const std::string& requestId) {
             if (entry.loadingFinished)
                 entry.loadingFinished(requestId, event.sessionId, event.Integer("/params/encodedDataLength"),
                                       event.Id(), entry.tag, event.Key());
         });
     },
     HasNetworkHandlers},
};

}  // namespace

// The table has static storage, so the returned span stays valid for the life of the program.
std::span<const EventRoute> NetworkEventRoutes()
{
    return kRoutes;
}

}  // namespace korvex::devtools
