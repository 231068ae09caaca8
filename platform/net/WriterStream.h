#pragma once

#include "platform/net/SocketWriter.h"

#include <boost/asio/append.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/websocket/teardown.hpp>

#include <memory>
#include <string>
#include <utility>

namespace korvex::platform {

// The layer under a connection's WebSocket stream. Reads come straight from the socket. Every
// write of the stream (the upgrade request, a pong, a close frame) is handed whole to the
// connection's SocketWriter and reported done at once, so that it takes its place among the
// connection's own frames instead of being written beside them.
class WriterStream {
public:
    using executor_type = boost::asio::ip::tcp::socket::executor_type;

    explicit WriterStream(std::shared_ptr<SocketWriter> writer) : writer_(std::move(writer)) {}

    executor_type get_executor() noexcept { return writer_->Socket().get_executor(); }
    // The stream closes this on its time-outs.
    boost::asio::ip::tcp::socket& next_layer() noexcept { return writer_->Socket(); }

    template <class MutableBuffers, class ReadHandler>
    auto async_read_some(const MutableBuffers& buffers, ReadHandler&& handler) {
        return writer_->Socket().async_read_some(buffers, std::forward<ReadHandler>(handler));
    }

    template <class ConstBuffers, class WriteHandler>
    auto async_write_some(const ConstBuffers& buffers, WriteHandler&& handler) {
        return boost::asio::async_initiate<WriteHandler, void(boost::system::error_code, std::size_t)>(
            [](auto completion, SocketWriter& writer, const ConstBuffers& source) {
                std::string bytes(boost::asio::buffer_size(source), '\0');
                boost::asio::buffer_copy(boost::asio::buffer(bytes), source);
                const std::size_t size = bytes.size();
                const SocketWriter::Piece piece = PieceOf(bytes);
                const bool taken = writer.Put(std::move(bytes), piece);
                const boost::system::error_code error = taken ? boost::system::error_code() : boost::asio::error::broken_pipe;
                boost::asio::post(writer.Socket().get_executor(),
                                  boost::asio::append(std::move(completion), error, taken ? size : 0));
            },
            handler, std::ref(*writer_), buffers);
    }

private:
    // This layer takes every write whole, so each one starts a frame (or is part of the upgrade
    // request, which never starts with this byte): 0x88 is a final close frame.
    static SocketWriter::Piece PieceOf(const std::string& bytes) {
        return !bytes.empty() && static_cast<unsigned char>(bytes[0]) == 0x88 ? SocketWriter::Piece::Close
                                                                              : SocketWriter::Piece::Control;
    }

    std::shared_ptr<SocketWriter> writer_;
};

// The stream's closing handshake ends with the socket's own teardown, after the writer has taken
// the close frame.
template <class TeardownHandler>
void async_teardown(boost::beast::role_type role, WriterStream& stream, TeardownHandler&& handler) {
    boost::beast::websocket::async_teardown(role, stream.next_layer(), std::forward<TeardownHandler>(handler));
}

}  // namespace korvex::platform
