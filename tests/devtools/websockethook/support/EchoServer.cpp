/*
 * Runs a loopback WebSocket server on a thread of its own for as long as the object lives. Accept
 * arms one asynchronous accept at a time; an accepted socket becomes a Session, which does the
 * handshake and then alternates one read with one write. Messages go through Record into a list
 * that the test's thread reads under the same mutex, with a condition variable to wake waiters.
 * The session list is touched by the server thread alone until the destructor has joined it.
 */
#include "tests/devtools/websockethook/support/EchoServer.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace korvex::devtools::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

struct EchoServer::Impl {
    // Handlers capture a shared pointer to their session, so it stays alive while an operation is
    // pending.
    struct Session : std::enable_shared_from_this<Session> {
        Session(Impl& owner, tcp::socket socket) : owner(owner), ws(std::move(socket)) {}

        Impl& owner;
        websocket::stream<tcp::socket> ws;
        beast::flat_buffer buffer;
        std::string echo;

        void Start()
        {
            ws.async_accept([self = shared_from_this()](beast::error_code error) {
                if (!error)
                    self->Read();
            });
        }

        void Read()
        {
            ws.async_read(buffer, [self = shared_from_this()](beast::error_code error, std::size_t) {
                if (error)
                    return;
                const bool binary = !self->ws.got_text();
                self->echo = beast::buffers_to_string(self->buffer.data());
                // Reads append to the buffer; left unconsumed, this message would be echoed again
                // in front of the next one.
                self->buffer.consume(self->buffer.size());
                // Recorded before the write starts, so a client that has its echo back can already
                // find the message in Received().
                self->owner.Record(Message{binary, self->echo});
                self->ws.binary(binary);
                // The write refers to the echo member without copying it; the next read, which
                // leads to overwriting it, starts after the write completes.
                self->ws.async_write(asio::buffer(self->echo), [self](beast::error_code writeError, std::size_t) {
                    if (!writeError)
                        self->Read();
                });
            });
        }
    };

    asio::io_context io;
    tcp::acceptor acceptor{io};
    std::thread thread;
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<Message> received;
    std::vector<std::shared_ptr<Session>> sessions;

    Impl()
    {
        // Port 0 lets the system pick a free port, which Port() reads back from the bound
        // acceptor.
        tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
        acceptor.open(endpoint.protocol());
        acceptor.bind(endpoint);
        acceptor.listen();
        // Must come before run(), which returns at once when no work is pending.
        Accept();
        thread = std::thread([this] { io.run(); });
    }

    ~Impl()
    {
        io.stop();
        thread.join();
        sessions.clear();
    }

    void Accept()
    {
        acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
            if (error)
                return;
            auto session = std::make_shared<Session>(*this, std::move(socket));
            sessions.push_back(session);
            session->Start();
            Accept();
        });
    }

    void Record(Message message)
    {
        {
            std::lock_guard guard(mutex);
            received.push_back(std::move(message));
        }
        changed.notify_all();
    }
};

EchoServer::EchoServer() : impl_(std::make_unique<Impl>()) {}

EchoServer::~EchoServer() = default;

std::uint16_t EchoServer::Port() const
{
    return impl_->acceptor.local_endpoint().port();
}

std::string EchoServer::Url(const std::string& path) const
{
    return "ws://127.0.0.1:" + std::to_string(Port()) + path;
}

std::vector<EchoServer::Message> EchoServer::Received() const
{
    std::lock_guard guard(impl_->mutex);
    return impl_->received;
}

bool EchoServer::WaitForCount(std::size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock guard(impl_->mutex);
    // The count covers messages since the server started, so a count already reached returns true
    // at once; false means the limit passed first.
    return impl_->changed.wait_for(guard, limit, [&] { return impl_->received.size() >= count; });
}

}  // namespace korvex::devtools::testing
