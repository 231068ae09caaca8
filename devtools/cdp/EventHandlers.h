#pragma once

#include "devtools/cdp/CdpConnection.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvex::devtools {

// Handlers that page operations register per connection, each with a tag handed back on every
// call. A connection holds at most one entry of each kind; registering again replaces it. Handlers
// run on the connection's event queue, one event at a time, outside every lock.

using ConsoleHandler = std::function<void(const std::string& type, const std::string& argumentType, double number,
                                          std::int64_t integer, const std::string& text, bool flag,
                                          const std::string& tag)>;
// Fills `answer` with a JSON object such as {"params":{"accept":true}}, or leaves it empty.
using DialogOpeningHandler =
    std::function<void(std::string& answer, bool hasBrowserHandler, const std::string& message,
                       const std::string& type, const std::string& url, const std::string& defaultPrompt,
                       const std::string& tag)>;
using DialogClosedHandler = std::function<void(bool result, const std::string& userInput, const std::string& tag)>;
using DownloadHandler = std::function<void(const std::string& frameId, const std::string& url, const std::string& tag)>;
using FrameStoppedHandler =
    std::function<void(std::int64_t time, const std::string& frameKey, const std::string& tag)>;
// Fills `answer` with a JSON object holding a "params" object, or leaves it empty.
using FileChooserHandler = std::function<void(std::string& answer, bool single, const std::string& tag)>;
using DebuggerPausedHandler =
    std::function<void(const std::string& tag, const std::string& label, const std::string& breakpointId,
                       const std::string& callFrameId, ConnectionId connectionId, const std::string& sessionId,
                       ConnectionKey connectionKey)>;

template <typename Handler>
struct EventHandlerEntry {
    Handler handler;
    std::string tag;
};

struct WebSocketEventHandlers {
    std::function<void(const std::string& requestId, const std::string& tag)> closed;
    std::function<void(const std::string& requestId, const std::string& tag, const std::string& url)> created;
    std::function<void(const std::string& requestId, const std::string& tag, const std::string& errorMessage)>
        frameError;
    using FrameHandler = std::function<void(const std::string& requestId, const std::string& tag, std::int64_t opcode,
                                            bool mask, const std::string& payloadData)>;
    FrameHandler frameReceived;
    FrameHandler frameSent;
    std::function<void(const std::string& requestId, const std::string& tag, const std::string& response)>
        handshakeResponseReceived;
    std::function<void(const std::string& requestId, const std::string& tag, const std::string& request)>
        willSendHandshakeRequest;
    std::string tag;
};

struct NetworkEventHandlers {
    std::function<void(const std::string& requestId, const std::string& sessionId, const std::string& eventText,
                       const std::string& tag, ConnectionKey connectionKey)>
        requestWillBeSent;
    std::function<void(const std::string& requestId, const std::string& sessionId, const std::string& tag,
                       ConnectionKey connectionKey)>
        requestServedFromCache;
    std::function<void(const std::string& requestId, const std::string& sessionId, const std::string& eventText,
                       const std::string& tag, ConnectionKey connectionKey)>
        responseReceived;
    std::function<void(const std::string& requestId, const std::string& sessionId, std::int64_t dataLength,
                       std::int64_t encodedDataLength, ConnectionId connectionId, const std::string& tag,
                       ConnectionKey connectionKey)>
        dataReceived;
    std::function<void(const std::string& requestId, const std::string& sessionId, std::int64_t encodedDataLength,
                       ConnectionId connectionId, const std::string& tag, ConnectionKey connectionKey)>
        loadingFinished;
    std::string tag;
};

// The one answer to a held request: its handler's, or the unchanged continue sent when the
// connection's time limit passes first. Whoever claims it first answers; a late answer is dropped.
class HeldRequestAnswer {
public:
    bool Claim() { return !claimed_.exchange(true); }
    bool Claimed() const { return claimed_.load(); }

private:
    std::atomic<bool> claimed_{false};
};

// The request-interception events ("Fetch.requestPaused", and the older
// "Network.requestIntercepted"), handed on whole with their session on a thread of the
// held-request pool. Without a dispatcher a paused request is let go on unchanged, so that no page
// ever waits for an answer nobody gives; with one, a request not answered within the connection's
// held-request limit goes on unchanged too.
using InterceptionDispatcher =
    std::function<void(const std::string& eventText, const std::string& sessionId, ConnectionId connectionId,
                       ConnectionKey connectionKey, const std::shared_ptr<HeldRequestAnswer>& answer)>;
void SetInterceptionDispatcher(InterceptionDispatcher dispatcher);
InterceptionDispatcher CurrentInterceptionDispatcher();

// How long a held request of the connection waits for its answer, counted from its arrival.
inline constexpr std::chrono::milliseconds kDefaultHeldRequestLimit{30000};
void SetHeldRequestLimit(ConnectionKey connectionKey, std::chrono::milliseconds limit);
std::chrono::milliseconds HeldRequestLimit(ConnectionKey connectionKey);

// Registering an empty handler removes the connection's entry. A key without an open connection
// registers nothing: handlers go with their connection.
void SetConsoleHandler(ConnectionKey connectionKey, ConsoleHandler handler, std::string tag);
void SetDialogOpeningHandler(ConnectionKey connectionKey, DialogOpeningHandler handler, std::string tag);
void SetDialogClosedHandler(ConnectionKey connectionKey, DialogClosedHandler handler, std::string tag);
void SetDownloadHandler(ConnectionKey connectionKey, DownloadHandler handler, std::string tag);
void SetFrameStoppedHandler(ConnectionKey connectionKey, FrameStoppedHandler handler, std::string tag);
void SetFileChooserHandler(ConnectionKey connectionKey, FileChooserHandler handler, std::string tag);
void SetDebuggerPausedHandler(ConnectionKey connectionKey, DebuggerPausedHandler handler, std::string tag);
void SetWebSocketEventHandlers(ConnectionKey connectionKey, WebSocketEventHandlers handlers);
void SetNetworkEventHandlers(ConnectionKey connectionKey, NetworkEventHandlers handlers);

// Copies of a connection's entries.
std::optional<EventHandlerEntry<ConsoleHandler>> FindConsoleHandler(ConnectionKey connectionKey);
std::optional<EventHandlerEntry<DialogOpeningHandler>> FindDialogOpeningHandler(ConnectionKey connectionKey);
std::optional<EventHandlerEntry<DialogClosedHandler>> FindDialogClosedHandler(ConnectionKey connectionKey);
std::optional<EventHandlerEntry<DownloadHandler>> FindDownloadHandler(ConnectionKey connectionKey);
std::optional<EventHandlerEntry<FrameStoppedHandler>> FindFrameStoppedHandler(ConnectionKey connectionKey);
std::optional<EventHandlerEntry<FileChooserHandler>> FindFileChooserHandler(ConnectionKey connectionKey);
std::optional<EventHandlerEntry<DebuggerPausedHandler>> FindDebuggerPausedHandler(ConnectionKey connectionKey);
std::optional<WebSocketEventHandlers> FindWebSocketEventHandlers(ConnectionKey connectionKey);
std::optional<NetworkEventHandlers> FindNetworkEventHandlers(ConnectionKey connectionKey);

}  // namespace korvex::devtools
