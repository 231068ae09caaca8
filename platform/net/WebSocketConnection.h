#pragma once

#include "platform/net/HttpAgent.h"
#include "platform/net/SocketWriter.h"
#include "platform/net/WriterStream.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvex::platform {

// Where a connection reports its events; the agent passes them on to the user's handlers.
class ConnectionEvents {
public:
    virtual HandlerResult HandShake(ConnectionId id) = 0;
    virtual HandlerResult Upgraded(ConnectionId id) = 0;
    virtual HandlerResult MessageBody(ConnectionId id, std::string_view data) = 0;
    virtual HandlerResult MessageComplete(ConnectionId id) = 0;
    // The connection's close report is readable during the call.
    virtual void Closed(ConnectionId id, CloseReason reason) = 0;

protected:
    ~ConnectionEvents() = default;
};

// One client connection. Everything it does with its socket runs on its own strand, so its events
// never overlap and come in order, with one exception: its SocketWriter, the one path onto the
// socket, writes a frame at once from the sending thread when the socket is idle. The WebSocket
// stream reads, answers pings and closes through that writer too. The public methods may be called
// from any thread.
class WebSocketConnection : public std::enable_shared_from_this<WebSocketConnection> {
public:
    WebSocketConnection(ConnectionId id, boost::asio::io_context& io, ConnectionEvents& events,
                        std::string host, std::uint16_t port, std::int64_t userWord);

    void Start();
    bool RequestUpgrade(std::string path);
    // Sends the text as one frame. False when it cannot go out: the connection is not upgraded, is
    // closing or has ended, or its socket failed.
    bool Send(std::string_view text);
    void Close(bool force);

    std::int64_t UserWord() const { return userWord_.load(); }
    void SetUserWord(std::int64_t word) { userWord_.store(word); }
    bool IsConnected() const { return connected_.load(); }
    bool IsUpgraded() const { return upgraded_.load(); }
    bool HasEnded() const { return ended_.load(); }
    WebSocketMessageState MessageState() const;
    // Set once the connection has ended.
    std::optional<CloseReport> Report() const;

private:
    using Stream = boost::beast::websocket::stream<WriterStream>;

    void OnResolved(const boost::system::error_code& error, const boost::asio::ip::tcp::resolver::results_type& results);
    void OnConnected(const boost::system::error_code& error);
    void BeginUpgrade();
    void OnUpgraded(const boost::system::error_code& error);
    void ReadSome();
    void OnRead(const boost::system::error_code& error, std::size_t bytes);
    void Finish(CloseReason reason, CloseStep step = CloseStep::None, const boost::system::error_code& error = {});

    const ConnectionId id_;
    ConnectionEvents& events_;
    const std::string host_;
    const std::uint16_t port_;
    boost::asio::strand<boost::asio::io_context::executor_type> strand_;
    boost::asio::ip::tcp::resolver resolver_;
    boost::asio::steady_timer connectTimer_;
    const std::shared_ptr<SocketWriter> writer_;
    Stream stream_;

    std::atomic<std::int64_t> userWord_;
    std::atomic<bool> connected_{false};
    std::atomic<bool> upgraded_{false};
    std::atomic<bool> ended_{false};
    std::atomic<bool> upgradeAsked_{false};
    std::atomic<bool> lastFinal_{false};
    std::atomic<int> lastOpcode_{0};

    // Touched on the strand only; report_ is written before ended_ is set and not changed after.
    bool handShakeDone_ = false;
    bool closeRequested_ = false;
    std::string upgradePath_;
    std::vector<char> readBuffer_;
    boost::beast::websocket::response_type upgradeResponse_;
    CloseReport report_;
};

}  // namespace korvex::platform
