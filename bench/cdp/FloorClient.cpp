/*
 * A blocking WebSocket client that runs on the caller's thread. The constructor resolves, connects
 * and shakes hands in that order, and sets the connected flag only after the last step succeeds.
 * The senders take a JSON object, splice the next id in as its first member and write it, then
 * read messages until the replies they wait for have arrived. The id counter and the socket are
 * shared by all calls without a lock, so one client belongs to one thread at a time.
 */
#include "bench/cdp/FloorClient.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// io stands before ws because ws is built on it, and members are destroyed in reverse order.
struct FloorClient::Impl {
    asio::io_context io;
    websocket::stream<tcp::socket> ws{io};
    std::int64_t nextId = 0;
    bool connected = false;
};

FloorClient::FloorClient(const std::string& host, std::uint16_t port, const std::string& path)
    : impl_(std::make_unique<Impl>())
{
    beast::error_code error;
    tcp::resolver resolver(impl_->io);
    auto endpoints = resolver.resolve(host, std::to_string(port), error);
    if (error)
        return;
    asio::connect(impl_->ws.next_layer(), endpoints, error);
    if (error)
        return;
    impl_->ws.next_layer().set_option(tcp::no_delay(true));
    impl_->ws.handshake(host + ":" + std::to_string(port), path, error);
    if (error)
        return;
    impl_->ws.text(true);
    impl_->ws.read_message_max(100 * 1024 * 1024);
    impl_->connected = true;
}

FloorClient::~FloorClient()
{
    beast::error_code ignored;
    if (impl_->connected)
        impl_->ws.close(websocket::close_code::normal, ignored);
}

bool FloorClient::Connected() const
{
    return impl_->connected;
}

std::string FloorClient::Call(const std::string& methodAndParams)
{
    const std::string id = std::to_string(++impl_->nextId);
    // substr(1) drops the opening brace: {"method":"A"} becomes {"id":1,"method":"A"}. The
    // argument must therefore be an object with at least one member.
    const std::string command = "{\"id\":" + id + "," + methodAndParams.substr(1);
    beast::error_code error;
    impl_->ws.write(asio::buffer(command), error);
    if (error)
        return {};
    // The closing comma keeps id 1 from matching a reply to id 12. Messages with another
    // beginning, such as events, are dropped.
    const std::string head = "{\"id\":" + id + ",";
    beast::flat_buffer buffer;
    for (;;) {
        impl_->ws.read(buffer, error);
        if (error)
            return {};
        std::string message = beast::buffers_to_string(buffer.data());
        // read() appends to the buffer, so without this the next message would follow the old one.
        buffer.consume(buffer.size());
        if (message.rfind(head, 0) == 0)
            return message;
    }
}

bool FloorClient::KeepInFlight(const std::string& methodAndParams, int count, int inFlight)
{
    beast::error_code error;
    int written = 0;
    auto writeOne = [&] {
        const std::string command = "{\"id\":" + std::to_string(++impl_->nextId) + "," + methodAndParams.substr(1);
        impl_->ws.write(asio::buffer(command), error);
        ++written;
        return !error;
    };
    // Fills the window first. With count 3 and inFlight 8 it stops at 3.
    while (written < inFlight && written < count)
        if (!writeOne())
            return false;
    beast::flat_buffer buffer;
    for (int replies = 0; replies < count;) {
        impl_->ws.read(buffer, error);
        if (error)
            return false;
        // Any message that begins with an id counts as a reply, whichever command it answers, and
        // makes room for one more write.
        if (beast::buffers_to_string(buffer.data()).rfind("{\"id\":", 0) == 0) {
            ++replies;
            if (written < count && !writeOne())
                return false;
        }
        buffer.consume(buffer.size());
    }
    return true;
}

bool FloorClient::Pipeline(const std::string& methodAndParams, int count)
{
    // A window as large as count means the first loop writes everything and no reply triggers
    // another write.
    return KeepInFlight(methodAndParams, count, count);
}
