/*
 * Runs a scripted WebSocket server on loopback, with one thread that accepts and one for each
 * connection. Serve reads a connection's raw HTTP head, keeps it for RawRequests, then refuses it
 * or upgrades it and hands a ServerSession to the script. lock_ guards the request list and the
 * open sockets, which the session threads share with the accepting and the test thread.
 */
#include "tests/platform/net/TestWebSocketServer.h"

#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/empty_body.hpp>

#include <sys/socket.h>

namespace korvex::platform::test {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using boost::system::error_code;
using asio::ip::tcp;

ServerSession::ServerSession(Stream& stream, std::string rawRequest) : stream_(stream), rawRequest_(std::move(rawRequest)) {
    // Beast calls this from inside a read on the session's own thread, so pongs are collected only
    // while the script reads, and no lock is needed.
    stream_.control_callback([this](websocket::frame_type kind, beast::string_view payload) {
        if (kind == websocket::frame_type::pong) pongs_.emplace_back(payload);
    });
}

// The callback holds this, and the stream outlives the session in Serve.
ServerSession::~ServerSession() { stream_.control_callback(); }

std::optional<std::string> ServerSession::Read(bool* closeFrame) {
    beast::flat_buffer buffer;
    error_code error;
    stream_.read(buffer, error);
    // Written on every call: true only for a finished close handshake, false for a message or a
    // connection that just broke off.
    if (closeFrame) *closeFrame = error == websocket::error::closed;
    if (error) return std::nullopt;
    return beast::buffers_to_string(buffer.data());
}

bool ServerSession::Write(std::string_view text) {
    error_code error;
    stream_.text(true);
    stream_.write(asio::buffer(text), error);
    return !error;
}

bool ServerSession::WriteFrame(std::string_view part, bool final) {
    error_code error;
    stream_.text(true);
    // Beast gives the first part the text opcode and later ones the continuation opcode. A message
    // begun here has to end with final set before Write starts another.
    stream_.write_some(final, asio::buffer(part), error);
    return !error;
}

bool ServerSession::Ping(std::string_view payload) {
    error_code error;
    // ping_data holds at most 125 bytes, the limit for a control frame's payload.
    stream_.ping(websocket::ping_data(payload.data(), payload.size()), error);
    return !error;
}

void ServerSession::Close(bool* answered) {
    error_code error;
    // Reads on, checking every frame's header, until the client's close frame arrives.
    stream_.close(websocket::close_code::normal, error);
    if (answered) *answered = !error;
    // Drain until the end of the connection.
    beast::flat_buffer buffer;
    while (!error) stream_.read(buffer, error);
}

void ServerSession::Drop() {
    error_code error;
    // Shut down only: the descriptor stays ours until the session ends.
    stream_.next_layer().shutdown(tcp::socket::shutdown_both, error);
}

TestWebSocketServer::TestWebSocketServer(Script script, bool refuseUpgrade)
    : script_(std::move(script)), refuseUpgrade_(refuseUpgrade), acceptor_(io_) {
    // Port 0 lets the system choose, so servers in parallel tests do not collide; the real number
    // is read back after the bind.
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(tcp::acceptor::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen();
    port_ = acceptor_.local_endpoint().port();
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

TestWebSocketServer::~TestWebSocketServer() {
    // Set before the wake-up connection, or the loop would serve that connection and block in
    // accept again.
    stopping_ = true;
    // Wake the blocking accept with a connection of our own.
    {
        asio::io_context io;
        tcp::socket wake(io);
        error_code error;
        wake.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_), error);
    }
    // After this join no session can be added, so sessions_ can be walked without the lock.
    acceptThread_.join();
    {
        // Sessions still blocked on a client that stays: end their sockets at the system level.
        const std::lock_guard guard(lock_);
        for (const auto& [handle, session] : openSockets_) ::shutdown(handle, SHUT_RDWR);
    }
    // Joined with the lock released, because each session takes it to erase its handle before it
    // ends.
    for (std::thread& session : sessions_) session.join();
}

std::vector<std::string> TestWebSocketServer::RawRequests() const {
    const std::lock_guard guard(lock_);
    return rawRequests_;
}

void TestWebSocketServer::AcceptLoop() {
    for (;;) {
        tcp::socket socket(io_);
        error_code error;
        acceptor_.accept(socket, error);
        if (stopping_) return;
        if (error) continue;
        // Held until both entries are made: a session that ends at once must wait to erase its
        // handle, or the entry would be added after the erase and stay.
        const std::lock_guard guard(lock_);
        openSockets_.emplace(socket.native_handle(), static_cast<int>(sessions_.size()));
        sessions_.emplace_back([this, socket = std::move(socket)]() mutable { Serve(std::move(socket)); });
    }
}

void TestWebSocketServer::Serve(tcp::socket socket) {
    const int handle = socket.native_handle();
    error_code error;
    asio::streambuf head;
    asio::read_until(socket, head, "\r\n\r\n", error);
    if (!error) {
        std::string raw(asio::buffers_begin(head.data()), asio::buffers_end(head.data()));
        {
            const std::lock_guard guard(lock_);
            rawRequests_.push_back(raw);
        }
        if (refuseUpgrade_) {
            asio::write(socket, asio::buffer(std::string_view("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n")), error);
        } else {
            // The head is already off the socket, so the upgrade is answered from a parser fed
            // with those bytes.
            http::request_parser<http::empty_body> parser;
            parser.put(asio::buffer(raw), error);
            if (!error && parser.is_done()) {
                ServerSession::Stream stream(std::move(socket));
                // 200 MiB, well above Beast's default of 16 MiB, which would fail the 20 MiB echo.
                stream.read_message_max(200u * 1024u * 1024u);
                stream.accept(parser.get(), error);
                if (!error) {
                    ServerSession session(stream, raw);
                    script_(session);
                }
                {
                    // Erased before the socket closes: the system may reuse the number at once,
                    // and the destructor would then shut down a stranger's socket.
                    const std::lock_guard guard(lock_);
                    openSockets_.erase(handle);
                }
                return;  // the stream closes the socket
            }
        }
    }
    const std::lock_guard guard(lock_);
    openSockets_.erase(handle);
}

}  // namespace korvex::platform::test
