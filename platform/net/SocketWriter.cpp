#include "platform/net/SocketWriter.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include <cerrno>

#include <sys/socket.h>

namespace korvex::platform {
namespace asio = boost::asio;
using boost::system::error_code;

SocketWriter::SocketWriter(const asio::any_io_executor& strand) : strand_(strand), socket_(strand) {}

void SocketWriter::OpenData() {
    const std::lock_guard guard(lock_);
    dataOpen_ = !closed_;
}

void SocketWriter::CloseData() {
    const std::lock_guard guard(lock_);
    dataOpen_ = false;
}

bool SocketWriter::Put(std::string bytes, Piece piece) {
    std::unique_lock guard(lock_);
    if (shut_ || failure_ || closed_ || (piece == Piece::Data && !dataOpen_)) return false;
    if (piece == Piece::Close) {
        closed_ = true;
        // The peer's close (or a failure) ends the data at once; our own close follows the data
        // queued before it.
        if (dataOpen_) data_.clear();
        dataOpen_ = false;
    }
    if (bytes.empty()) return true;
    if (writing_) {
        const bool behindData = piece == Piece::Data || (piece == Piece::Close && !data_.empty());
        (behindData ? data_ : control_).push_back(std::move(bytes));
        return true;
    }
    const ssize_t sent = ::send(socket_.native_handle(), bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent == static_cast<ssize_t>(bytes.size())) return true;
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        FailLocked(error_code(errno, asio::error::get_system_category()));
        return false;
    }
    // The socket is full: the rest goes out on the strand, and later pieces queue behind it.
    current_ = std::move(bytes);
    currentSent_ = sent > 0 ? static_cast<std::size_t>(sent) : 0;
    writing_ = true;
    guard.unlock();
    asio::post(strand_, [self = shared_from_this()] { self->WriteQueued(); });
    return true;
}

void SocketWriter::WriteQueued() {
    const std::lock_guard guard(lock_);
    if (shut_ || failure_) return;
    if (current_.empty()) {
        std::deque<std::string>& next = control_.empty() ? data_ : control_;
        if (next.empty()) {
            writing_ = false;
            return;
        }
        current_ = std::move(next.front());
        next.pop_front();
        currentSent_ = 0;
    }
    asio::async_write(socket_, asio::buffer(current_.data() + currentSent_, current_.size() - currentSent_),
                      [self = shared_from_this()](const error_code& error, std::size_t) { self->OnWritten(error); });
}

void SocketWriter::OnWritten(const error_code& error) {
    {
        const std::lock_guard guard(lock_);
        current_.clear();
        currentSent_ = 0;
        if (shut_ || failure_) return;
        // Aborted: the stream closed the socket (its time-out or teardown), and the read that is
        // pending tells the cause. Nothing more can go out.
        if (error == asio::error::operation_aborted) {
            shut_ = true;
            control_.clear();
            data_.clear();
            return;
        }
        if (error) return FailLocked(error);
    }
    WriteQueued();
}

void SocketWriter::FailLocked(const error_code& error) {
    failure_ = error;
    control_.clear();
    data_.clear();
    // A plain system call on the descriptor, as the sending threads make theirs.
    ::shutdown(socket_.native_handle(), SHUT_RDWR);
}

std::optional<error_code> SocketWriter::Failure() const {
    const std::lock_guard guard(lock_);
    return failure_;
}

void SocketWriter::Shut() {
    const std::lock_guard guard(lock_);
    shut_ = true;
    control_.clear();
    data_.clear();
    // current_ stays until its write completes: the write may still hold its bytes.
    error_code ignored;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
}

}  // namespace korvex::platform
