#include "platform/net/WebSocketConnection.h"

#include "platform/net/ClientFrame.h"
#include "platform/net/HostHeader.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/websocket/error.hpp>
#include <boost/beast/websocket/stream_base.hpp>

#include <chrono>
#include <cerrno>

#include <sys/socket.h>

namespace korvex::platform {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using boost::system::error_code;

namespace {

constexpr std::size_t kReadChunkBytes = 256 * 1024;
constexpr std::chrono::seconds kConnectTimeout{10};

bool EndedByPeer(const error_code& error) {
    return error == websocket::error::closed || error == asio::error::eof || error == asio::error::connection_reset
        || error == asio::error::broken_pipe;
}

}  // namespace

WebSocketConnection::WebSocketConnection(ConnectionId id, asio::io_context& io, ConnectionEvents& events,
                                         std::string host, std::uint16_t port, std::int64_t userWord)
    : id_(id),
      events_(events),
      host_(std::move(host)),
      port_(port),
      strand_(asio::make_strand(io)),
      resolver_(strand_),
      stream_(strand_),
      userWord_(userWord),
      readBuffer_(kReadChunkBytes) {}

void WebSocketConnection::Start() {
    asio::post(strand_, [self = shared_from_this()] {
        if (self->ended_) return;
        self->resolver_.async_resolve(self->host_, std::to_string(self->port_),
                                      [self](const error_code& error, const asio::ip::tcp::resolver::results_type& results) {
                                          self->OnResolved(error, results);
                                      });
    });
}

void WebSocketConnection::OnResolved(const error_code& error, const asio::ip::tcp::resolver::results_type& results) {
    if (ended_) return;
    if (error) return Finish(CloseReason::Failed);
    beast::get_lowest_layer(stream_).expires_after(kConnectTimeout);
    beast::get_lowest_layer(stream_).async_connect(
        results, [self = shared_from_this()](const error_code& connectError, const asio::ip::tcp::endpoint&) {
            self->OnConnected(connectError);
        });
}

void WebSocketConnection::OnConnected(const error_code& error) {
    if (ended_) return;
    if (error) return Finish(CloseReason::Failed);
    // From here the WebSocket stream keeps its own time-outs.
    beast::get_lowest_layer(stream_).expires_never();
    error_code ignored;
    beast::get_lowest_layer(stream_).socket().set_option(asio::ip::tcp::no_delay(true), ignored);
    connected_ = true;
    if (events_.HandShake(id_) == HandlerResult::Close) return Finish(CloseReason::Requested);
    handShakeDone_ = true;
    if (!upgradePath_.empty()) BeginUpgrade();
}

bool WebSocketConnection::RequestUpgrade(std::string path) {
    if (ended_ || path.empty() || upgradeAsked_.exchange(true)) return false;
    asio::post(strand_, [self = shared_from_this(), path = std::move(path)]() mutable {
        if (self->ended_) return;
        self->upgradePath_ = std::move(path);
        if (self->handShakeDone_) self->BeginUpgrade();
    });
    return true;
}

void WebSocketConnection::BeginUpgrade() {
    stream_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
    // No extension is offered: the browser would answer with compressed frames.
    stream_.set_option(websocket::permessage_deflate{});
    stream_.read_message_max(HttpAgent::kMaxMessageBytes);
    stream_.auto_fragment(false);
    stream_.async_handshake(upgradeResponse_, HostHeader(host_, port_), upgradePath_,
                            [self = shared_from_this()](const error_code& error) { self->OnUpgraded(error); });
}

void WebSocketConnection::OnUpgraded(const error_code& error) {
    if (ended_) return;
    if (error) return Finish(CloseReason::Failed);
    stream_.text(true);
    {
        const std::lock_guard guard(writeLock_);
        socketHandle_ = beast::get_lowest_layer(stream_).socket().native_handle();
    }
    upgraded_ = true;
    if (events_.Upgraded(id_) == HandlerResult::Close) return Finish(CloseReason::Requested);
    ReadSome();
}

void WebSocketConnection::ReadSome() {
    stream_.async_read_some(asio::buffer(readBuffer_),
                            [self = shared_from_this()](const error_code& error, std::size_t bytes) {
                                self->OnRead(error, bytes);
                            });
}

void WebSocketConnection::OnRead(const error_code& error, std::size_t bytes) {
    if (ended_) return;
    if (error) return Finish(closeRequested_ ? CloseReason::Requested
                             : EndedByPeer(error) ? CloseReason::PeerClosed
                                                  : CloseReason::Failed);
    if (bytes > 0 && events_.MessageBody(id_, std::string_view(readBuffer_.data(), bytes)) == HandlerResult::Close) {
        return Finish(CloseReason::Requested);
    }
    if (stream_.is_message_done()) {
        lastOpcode_ = stream_.got_text() ? 1 : 2;
        lastFinal_ = true;
        if (events_.MessageComplete(id_) == HandlerResult::Close) return Finish(CloseReason::Requested);
    } else {
        lastFinal_ = false;
    }
    if (!ended_) ReadSome();
}

bool WebSocketConnection::Send(std::string text) {
    std::string frame = MakeClientTextFrame(text);
    std::unique_lock guard(writeLock_);
    if (writeClosed_ || socketHandle_ < 0) return false;
    if (writing_) {
        writeQueue_.push_back(std::move(frame));
        return true;
    }
    const ssize_t sent = ::send(socketHandle_, frame.data(), frame.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent == static_cast<ssize_t>(frame.size())) return true;
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        const CloseReason reason = errno == EPIPE || errno == ECONNRESET ? CloseReason::PeerClosed : CloseReason::Failed;
        writeClosed_ = true;
        guard.unlock();
        asio::post(strand_, [self = shared_from_this(), reason] { self->Finish(reason); });
        return false;
    }
    // The socket is full: the rest goes out on the strand, and later frames queue behind it.
    frame.erase(0, sent > 0 ? static_cast<std::size_t>(sent) : 0);
    writeQueue_.push_back(std::move(frame));
    writing_ = true;
    guard.unlock();
    asio::post(strand_, [self = shared_from_this()] { self->WriteNext(); });
    return true;
}

void WebSocketConnection::WriteNext() {
    std::unique_lock guard(writeLock_);
    if (ended_) return;
    if (writeQueue_.empty()) {
        writing_ = false;
        guard.unlock();
        if (closeRequested_) CloseGracefully();
        return;
    }
    // Senders only append, so the front stays where it is while it is written.
    const std::string& front = writeQueue_.front();
    guard.unlock();
    asio::async_write(beast::get_lowest_layer(stream_).socket(), asio::buffer(front),
                      [self = shared_from_this()](const error_code& error, std::size_t) { self->OnWritten(error); });
}

void WebSocketConnection::OnWritten(const error_code& error) {
    if (ended_) return;
    if (error) return Finish(EndedByPeer(error) ? CloseReason::PeerClosed : CloseReason::Failed);
    {
        const std::lock_guard guard(writeLock_);
        writeQueue_.pop_front();
    }
    WriteNext();
}

void WebSocketConnection::Close(bool force) {
    asio::post(strand_, [self = shared_from_this(), force] {
        if (self->ended_) return;
        if (force || !self->upgraded_) return self->Finish(CloseReason::Requested);
        if (self->closeRequested_) return;
        self->closeRequested_ = true;
        bool idle = false;
        {
            const std::lock_guard guard(self->writeLock_);
            self->writeClosed_ = true;
            idle = !self->writing_;
        }
        // Frames already queued go out first; the close frame follows them.
        if (idle) self->CloseGracefully();
    });
}

void WebSocketConnection::CloseGracefully() {
    stream_.async_close(websocket::close_code::normal, [self = shared_from_this()](const error_code&) {
        if (!self->ended_) self->Finish(CloseReason::Requested);
    });
}

void WebSocketConnection::Finish(CloseReason reason) {
    if (ended_.exchange(true)) return;
    {
        // No sender may be writing on the descriptor once it is closed.
        const std::lock_guard guard(writeLock_);
        writeClosed_ = true;
        socketHandle_ = -1;
    }
    connected_ = false;
    upgraded_ = false;
    resolver_.cancel();
    error_code ignored;
    beast::get_lowest_layer(stream_).socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(stream_).close();
    events_.Closed(id_, reason);
}

WebSocketMessageState WebSocketConnection::MessageState() const {
    return WebSocketMessageState{lastFinal_.load(), lastOpcode_.load()};
}

}  // namespace korvex::platform
