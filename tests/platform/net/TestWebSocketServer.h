#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace korvex::platform::test {

// One accepted connection of the test server, driven synchronously by the test's script.
class ServerSession {
public:
    using Stream = boost::beast::websocket::stream<boost::asio::ip::tcp::socket>;

    ServerSession(Stream& stream, std::string rawRequest);
    ~ServerSession();
    ServerSession(const ServerSession&) = delete;
    ServerSession& operator=(const ServerSession&) = delete;

    // The upgrade request exactly as the client sent it (request line and headers).
    const std::string& RawRequest() const { return rawRequest_; }
    Stream& WebSocket() { return stream_; }

    // One whole message; nothing when the connection ended (`closeFrame` tells whether the
    // client ended it with a close frame).
    std::optional<std::string> Read(bool* closeFrame = nullptr);
    bool Write(std::string_view text);
    // One frame of a text message; the last one has `final` set.
    bool WriteFrame(std::string_view part, bool final);
    bool Ping(std::string_view payload);
    // The payloads of the pongs that came in during Read, in order.
    const std::vector<std::string>& Pongs() const { return pongs_; }
    // Sends a close frame and waits for the client's answer or the end of the connection.
    // `answered`: the client answered with a close frame, after frames that were all whole.
    void Close(bool* answered = nullptr);
    // Ends the TCP connection without a close frame.
    void Drop();

private:
    Stream& stream_;
    std::string rawRequest_;
    std::vector<std::string> pongs_;
};

// A WebSocket server on 127.0.0.1 and an ephemeral port. Every accepted connection is upgraded
// (or refused with 403 when `refuseUpgrade`) and then handed to `script` on a thread of its own.
class TestWebSocketServer {
public:
    using Script = std::function<void(ServerSession&)>;

    explicit TestWebSocketServer(Script script, bool refuseUpgrade = false);
    // Waits for the sessions, which end when their clients go away.
    ~TestWebSocketServer();

    std::uint16_t Port() const { return port_; }
    std::vector<std::string> RawRequests() const;

private:
    void AcceptLoop();
    void Serve(boost::asio::ip::tcp::socket socket);

    Script script_;
    const bool refuseUpgrade_;
    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex lock_;
    std::vector<std::string> rawRequests_;
    std::map<int, int> openSockets_;  // native handle -> session number, for the final shutdown
    std::vector<std::thread> sessions_;
    std::thread acceptThread_;
};

}  // namespace korvex::platform::test
