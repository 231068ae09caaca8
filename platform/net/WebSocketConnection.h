#pragma once

#include "platform/net/HttpAgent.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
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
    virtual void Closed(ConnectionId id, CloseReason reason) = 0;

protected:
    ~ConnectionEvents() = default;
};

// One client connection. Everything it does with its socket runs on its own strand, so its events
// never overlap and come in order, with one exception: a frame sent while nothing is queued or
// being written goes out at once from the sending thread, which saves a thread hand-over. The
// write lock keeps frames whole and in the order they were sent. The public methods may be called
// from any thread.
class WebSocketConnection : public std::enable_shared_from_this<WebSocketConnection> {
public:
    WebSocketConnection(ConnectionId id, boost::asio::io_context& io, ConnectionEvents& events,
                        std::string host, std::uint16_t port, std::int64_t userWord);

    void Start();
    bool RequestUpgrade(std::string path);
    // False when the frame cannot go out: the connection is closing or has ended, or the socket failed.
    bool Send(std::string text);
    void Close(bool force);

    std::int64_t UserWord() const { return userWord_.load(); }
    void SetUserWord(std::int64_t word) { userWord_.store(word); }
    bool IsConnected() const { return connected_.load(); }
    bool IsUpgraded() const { return upgraded_.load(); }
    bool HasEnded() const { return ended_.load(); }
    WebSocketMessageState MessageState() const;

private:
    using Stream = boost::beast::websocket::stream<boost::beast::tcp_stream>;

    void OnResolved(const boost::system::error_code& error, const boost::asio::ip::tcp::resolver::results_type& results);
    void OnConnected(const boost::system::error_code& error);
    void BeginUpgrade();
    void OnUpgraded(const boost::system::error_code& error);
    void ReadSome();
    void OnRead(const boost::system::error_code& error, std::size_t bytes);
    void WriteNext();
    void OnWritten(const boost::system::error_code& error);
    void CloseGracefully();
    void Finish(CloseReason reason);

    const ConnectionId id_;
    ConnectionEvents& events_;
    const std::string host_;
    const std::uint16_t port_;
    boost::asio::strand<boost::asio::io_context::executor_type> strand_;
    boost::asio::ip::tcp::resolver resolver_;
    Stream stream_;

    std::atomic<std::int64_t> userWord_;
    std::atomic<bool> connected_{false};
    std::atomic<bool> upgraded_{false};
    std::atomic<bool> ended_{false};
    std::atomic<bool> upgradeAsked_{false};
    std::atomic<bool> lastFinal_{false};
    std::atomic<int> lastOpcode_{0};

    // Touched on the strand only.
    bool handShakeDone_ = false;
    bool closeRequested_ = false;
    std::string upgradePath_;
    std::vector<char> readBuffer_;
    boost::beast::websocket::response_type upgradeResponse_;

    // The write side, shared by the strand and the sending threads. Frames are written whole, as
    // raw bytes on the socket; the front of the queue is the one being written on the strand.
    std::mutex writeLock_;
    bool writing_ = false;
    bool writeClosed_ = false;  // closing or ended: no more frames are taken
    int socketHandle_ = -1;     // valid while upgraded and not ended
    std::deque<std::string> writeQueue_;
};

}  // namespace korvex::platform
