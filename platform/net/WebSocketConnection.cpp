/*
 * Carries one client connection from name lookup through TCP connect and WebSocket upgrade to a
 * read loop that reports pieces and completed messages. Each step is started from the completion
 * of the one before, on one strand, so the steps never overlap. RequestUpgrade and Close post
 * their work to that strand, while Send hands its frame straight to the writer. Failures, a
 * handler's Close answer and a requested close all end in Finish, which takes effect once and
 * raises the last event. Pending handlers hold a shared pointer, so the object outlives its
 * outstanding work.
 */
#include "platform/net/WebSocketConnection.h"

#include "platform/net/ClientFrame.h"
#include "platform/net/HostHeader.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/websocket/error.hpp>
#include <boost/beast/websocket/stream_base.hpp>

#include <chrono>

namespace korvex::platform {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using boost::system::error_code;

namespace {

// The most one MessageBody event can carry: a message of 600 KiB arrives in at least three pieces.
constexpr std::size_t kReadChunkBytes = 256 * 1024;
constexpr std::chrono::seconds kConnectTimeout{10};

// Besides a proper WebSocket close, a TCP connection that ends or breaks without a close frame
// counts as the peer's doing, not as a failure.
bool EndedByPeer(const error_code& error) {
    return error == websocket::error::closed || error == asio::error::eof || error == asio::error::connection_reset
        || error == asio::error::broken_pipe;
}

}  // namespace

// Nothing is started here, because shared_from_this works only once a shared_ptr owns the object;
// Start does that part.
WebSocketConnection::WebSocketConnection(ConnectionId id, asio::io_context& io, ConnectionEvents& events,
                                         std::string host, std::uint16_t port, std::int64_t userWord)
    : id_(id),
      events_(events),
      host_(std::move(host)),
      port_(port),
      strand_(asio::make_strand(io)),
      resolver_(strand_),
      connectTimer_(strand_),
      writer_(std::make_shared<SocketWriter>(strand_)),
      stream_(writer_),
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
    if (error) return Finish(CloseReason::Failed, CloseStep::Resolve, error);
    // The ten seconds cover connecting only, not the lookup before it. Cancelling may come too
    // late for an expiry that is already queued, hence the check of connected_ in the handler.
    connectTimer_.expires_after(kConnectTimeout);
    connectTimer_.async_wait([self = shared_from_this()](const error_code& timerError) {
        if (!timerError && !self->connected_) self->Finish(CloseReason::Failed, CloseStep::Connect, asio::error::timed_out);
    });
    asio::async_connect(writer_->Socket(), results,
                        [self = shared_from_this()](const error_code& connectError, const asio::ip::tcp::endpoint&) {
                            self->OnConnected(connectError);
                        });
}

void WebSocketConnection::OnConnected(const error_code& error) {
    if (ended_) return;
    connectTimer_.cancel();
    if (error) return Finish(CloseReason::Failed, CloseStep::Connect, error);
    error_code ignored;
    writer_->Socket().set_option(asio::ip::tcp::no_delay(true), ignored);
    connected_ = true;
    if (events_.HandShake(id_) == HandlerResult::Close) return Finish(CloseReason::Requested);
    // Set only after the handler has answered GoOn. A path that reached the strand earlier is used
    // here; one that arrives later, even if asked for inside the handler, finds the flag set and
    // starts the upgrade itself. Either way it starts once.
    handShakeDone_ = true;
    if (!upgradePath_.empty()) BeginUpgrade();
}

bool WebSocketConnection::RequestUpgrade(std::string path) {
    // The exchange comes last, so an empty path does not use up the single attempt, and of several
    // threads asking at once just one wins.
    if (ended_ || path.empty() || upgradeAsked_.exchange(true)) return false;
    asio::post(strand_, [self = shared_from_this(), path = std::move(path)]() mutable {
        if (self->ended_) return;
        self->upgradePath_ = std::move(path);
        if (self->handShakeDone_) self->BeginUpgrade();
    });
    return true;
}

void WebSocketConnection::BeginUpgrade() {
    // The connect timer is cancelled by now, so these timeouts are what ends an upgrade the server
    // does not answer.
    stream_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
    // No extension is offered: the browser would answer with compressed frames.
    stream_.set_option(websocket::permessage_deflate{});
    stream_.read_message_max(HttpAgent::kMaxMessageBytes);
    stream_.async_handshake(upgradeResponse_, HostHeader(host_, port_), upgradePath_,
                            [self = shared_from_this()](const error_code& error) { self->OnUpgraded(error); });
}

void WebSocketConnection::OnUpgraded(const error_code& error) {
    if (ended_) return;
    if (error) return Finish(CloseReason::Failed, CloseStep::Upgrade, error);
    // Opened before the Upgraded event so that its handler can already send.
    writer_->OpenData();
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
    if (error) {
        // After our own close request a read error is the expected end, whatever its code.
        if (closeRequested_) return Finish(CloseReason::Requested);
        // A failed write shuts the socket down, which ends this read: the write's error is the cause.
        if (const auto writeError = writer_->Failure()) {
            return Finish(EndedByPeer(*writeError) ? CloseReason::PeerClosed : CloseReason::Failed, CloseStep::Write,
                          *writeError);
        }
        if (EndedByPeer(error)) return Finish(CloseReason::PeerClosed);
        return Finish(CloseReason::Failed, CloseStep::Read, error);
    }
    // An empty message brings no MessageBody event, but MessageComplete still runs for it.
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

// Runs on the calling thread. The refusals before the upgrade, after a close and after a failed
// write come from Put, not from a check here.
bool WebSocketConnection::Send(std::string_view text) {
    return writer_->Put(MakeClientTextFrame(text), SocketWriter::Piece::Data);
}

void WebSocketConnection::Close(bool force) {
    asio::post(strand_, [self = shared_from_this(), force] {
        if (self->ended_) return;
        // Tested before closeRequested_, so a forced close still cuts short a polite one that is
        // waiting for the peer.
        if (force || !self->upgraded_) return self->Finish(CloseReason::Requested);
        if (self->closeRequested_) return;
        self->closeRequested_ = true;
        // Frames already taken go out first; the stream's close frame queues behind them.
        self->writer_->CloseData();
        self->stream_.async_close(websocket::close_code::normal, [self](const error_code&) {
            if (!self->ended_) self->Finish(CloseReason::Requested);
        });
    });
}

void WebSocketConnection::Finish(CloseReason reason, CloseStep step, const error_code& error) {
    if (ended_) return;
    // Only a failure names its step and error.
    report_ = reason == CloseReason::Failed ? CloseReport{reason, step, error.message()}
                                            : CloseReport{reason, CloseStep::None, {}};
    // Set after report_ is filled, because Report hands it out as soon as it sees ended_. The
    // check at the top keeps the first cause when several endings race, such as a read error and a
    // finished close.
    ended_ = true;
    connected_ = false;
    upgraded_ = false;
    resolver_.cancel();
    connectTimer_.cancel();
    // Closing the socket makes pending operations complete; their handlers then see ended_ and do
    // nothing more.
    writer_->Shut();
    events_.Closed(id_, reason);
}

WebSocketMessageState WebSocketConnection::MessageState() const {
    return WebSocketMessageState{lastFinal_.load(), lastOpcode_.load()};
}

std::optional<CloseReport> WebSocketConnection::Report() const {
    if (!ended_) return std::nullopt;
    return report_;
}

}  // namespace korvex::platform
