#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace korvex::platform {

// A connection's id: unique for the life of the process (never reused), 0 = none.
using ConnectionId = std::int64_t;

// What a handler asks for: carry on, or end the connection (the close handler follows).
enum class HandlerResult { GoOn, Close };

// Why a connection ended.
enum class CloseReason {
    PeerClosed,  // the server sent a close frame or ended the TCP connection
    Failed,      // connecting, the upgrade, reading or writing failed
    Requested,   // Disconnect, or a handler answered Close
};

// The step that failed when a connection ended with CloseReason::Failed; None for the other reasons.
enum class CloseStep { None, Resolve, Connect, Upgrade, Read, Write };

// How a connection ended.
struct CloseReport {
    CloseReason reason = CloseReason::Requested;
    CloseStep step = CloseStep::None;
    std::string error;  // the system's or Beast's text for the failure; empty unless Failed
};

// The state of the WebSocket message received last on a connection.
struct WebSocketMessageState {
    bool final = false;  // the message is complete
    int opcode = 0;      // 1 text, 2 binary; 0 before the first message
};

class HttpAgent;

// The agent's callbacks. The handlers of one connection all run on the worker thread that
// connection was given, so they never run at the same time and come in the order of events; a
// handler that blocks holds up the other connections of its thread. A handler may call any
// method of the agent (including for its own connection), but must not destroy the agent.
// Handlers that are left empty count as answering GoOn.
struct HttpAgentHandlers {
    // The TCP connection is up (before any upgrade).
    std::function<HandlerResult(HttpAgent&, ConnectionId)> onHandShake;
    // The WebSocket upgrade has completed.
    std::function<HandlerResult(HttpAgent&, ConnectionId)> onUpgrade;
    // A piece of the message being received; the bytes are valid during the call only.
    std::function<HandlerResult(HttpAgent&, ConnectionId, std::string_view)> onWebSocketMessageBody;
    // The message whose pieces came before is complete (once per message).
    std::function<HandlerResult(HttpAgent&, ConnectionId)> onWebSocketMessageComplete;
    // The connection has ended. Runs exactly once for every id that Connect handed out, unless the
    // agent is destroyed first; the id's user word and its close report can still be read during
    // the call.
    std::function<void(HttpAgent&, ConnectionId, CloseReason)> onClose;
};

// Client connections that are upgraded to WebSocket, for the DevTools link to the browser.
// The upgrade request is what the browser accepts: HTTP/1.1, Host "host:port", a random
// Sec-WebSocket-Key, version 13, no Origin and no extension offered. Frames sent are final text
// frames with a fresh random masking key. Messages of up to kMaxMessageBytes are taken both ways;
// the browser drops anything larger. Every byte a connection writes, its answers to pings and its
// close frames included, goes out through one writer, a whole frame at a time.
class HttpAgent {
public:
    static constexpr std::size_t kMaxMessageBytes = 100u * 1024u * 1024u;

    // Starts `workerThreads` worker threads (at least 1); connections are shared out among them in
    // turn.
    HttpAgent(HttpAgentHandlers handlers, int workerThreads);
    // Ends every connection without calling handlers, stops the worker threads and joins them.
    // Waits for handlers that are running. No handler runs after it returns.
    ~HttpAgent();
    HttpAgent(const HttpAgent&) = delete;
    HttpAgent& operator=(const HttpAgent&) = delete;

    // Starts connecting to host:port and returns the new id at once; TCP completes later (then
    // onHandShake runs). 0 when refused (empty host, port 0, agent shutting down).
    ConnectionId Connect(std::string_view host, std::uint16_t port, std::int64_t userWord = 0);

    // One user word per connection, readable in every handler. Set: false for an unknown id.
    // Get: 0 for an unknown or ended id.
    bool SetConnectionExtra(ConnectionId id, std::int64_t userWord);
    std::int64_t GetConnectionExtra(ConnectionId id) const;

    // Sends the upgrade request "GET path" and completes the upgrade on the answer (onUpgrade,
    // then reading starts). May be called before TCP is up: it is then sent once onHandShake has
    // answered GoOn. False for an unknown or ended id, or when an upgrade was asked for already.
    // A refused upgrade ends the connection (CloseReason::Failed).
    bool SendUpgradeRequest(ConnectionId id, std::string_view path);

    // Sends one final text frame: from the calling thread when nothing is queued or being written,
    // otherwise queued behind the frames sent before it (an answer to a ping or to the server's close
    // goes ahead of the queued frames, after the one being written). False when the frame will not
    // go out: the connection is not upgraded, is closing or has ended, its socket failed, or the
    // text is larger than kMaxMessageBytes. Frames still queued when the connection ends are dropped.
    bool SendWebSocketMessage(ConnectionId id, std::string text);

    WebSocketMessageState GetWebSocketMessageState(ConnectionId id) const;
    bool IsConnected(ConnectionId id) const;
    bool IsUpgraded(ConnectionId id) const;

    // Ends the connection. Forced: the TCP connection is closed at once; otherwise a close frame
    // is sent first when upgraded. onClose follows (CloseReason::Requested). False for an unknown
    // or ended id.
    bool Disconnect(ConnectionId id, bool force = true);

    // How the connection ended, for onClose to read (as it reads the user word). Nothing for an
    // unknown id or a connection that has not ended.
    std::optional<CloseReport> GetCloseReport(ConnectionId id) const;

    // Exceptions that escaped a handler: each is counted and logged as a warning, and the worker
    // thread goes on serving its other connections. The connection whose handler threw gets no
    // further events.
    std::uint64_t SwallowedHandlerExceptions() const;

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace korvex::platform
