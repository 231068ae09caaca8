#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace korvex::platform {

// A connection's socket and the one path by which bytes go onto it. Pieces of bytes come from any
// thread and each goes out whole: at once from the calling thread when nothing is queued or being
// written, which saves a thread hand-over; otherwise on the connection's strand, one write in
// flight. Control pieces (a pong, the answer to the peer's close) go right after the piece being
// written; data pieces keep their order behind them.
class SocketWriter : public std::enable_shared_from_this<SocketWriter> {
public:
    enum class Piece {
        Data,     // one of the connection's frames
        Control,  // the upgrade request, a pong
        Close,    // a close frame: the last piece; data queued behind it is dropped unless data was closed first
    };

    // `strand` is the connection's: the socket's operations and the writer's own writes run on it.
    explicit SocketWriter(const boost::asio::any_io_executor& strand);

    boost::asio::ip::tcp::socket& Socket() { return socket_; }

    // Data pieces are taken from OpenData until CloseData or a Close piece; the others until the
    // writer fails or is shut.
    void OpenData();
    void CloseData();
    // False when the piece will not go out.
    bool Put(std::string bytes, Piece piece);

    // The error that stopped the writer. A failed writer has shut the socket down, so the pending
    // read ends too, and whoever handles that asks here for the cause.
    std::optional<boost::system::error_code> Failure() const;

    // Writes nothing more, drops the queue and closes the socket. On the strand.
    void Shut();

private:
    void WriteQueued();
    void OnWritten(const boost::system::error_code& error);
    void FailLocked(const boost::system::error_code& error);

    const boost::asio::any_io_executor strand_;
    boost::asio::ip::tcp::socket socket_;

    mutable std::mutex lock_;
    std::deque<std::string> control_;
    std::deque<std::string> data_;
    std::string current_;           // the piece being written on the strand
    std::size_t currentSent_ = 0;   // its bytes the socket took before the strand's write
    bool writing_ = false;          // the strand writes current_ or is about to take the next piece
    bool dataOpen_ = false;
    bool closed_ = false;           // a Close piece was taken
    bool shut_ = false;
    std::optional<boost::system::error_code> failure_;
};

}  // namespace korvex::platform
