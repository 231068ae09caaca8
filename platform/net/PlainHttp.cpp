/*
 * Runs one HTTP request and blocks the caller until it is over, on an io_context that lives for
 * that call only. Exchange chains resolve, connect, write and read, each started by the handler of
 * the one before, and an error in any of them goes to Finish. The timer and a stop request both go
 * through Abandon, which breaks off the pending step. The handlers run on the calling thread
 * inside io.run, so the exchange needs no lock.
 */
#include "platform/net/PlainHttp.h"

#include "platform/core/Worker.h"
#include "platform/net/HostHeader.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <stop_token>

namespace korvex::platform {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using boost::system::error_code;

namespace {

// 104,857,600 bytes. A longer body fails the read, so the caller gets status 0 and no partial
// body.
constexpr std::uint64_t kMaxBodyBytes = 100u * 1024u * 1024u;

// One request from resolving to the read answer, on an io_context of the calling thread.
class Exchange {
public:
    Exchange(asio::io_context& io, std::string_view method, std::string_view host, std::uint16_t port,
             std::string_view path)
        : resolver_(io), stream_(io), timer_(io), host_(host), port_(port) {
        request_.method_string(method);
        request_.target(path);
        request_.version(11);
        request_.set(http::field::host, HostHeader(host_, port));
        // An empty_body request carries no length of its own, and a server may expect one with
        // these methods.
        if (method == "PUT" || method == "POST") request_.content_length(0);
        parser_.body_limit(kMaxBodyBytes);
    }

    void Start(std::chrono::milliseconds timeout) {
        // One deadline covers all the steps together: with 10000 ms, a lookup that takes 4 s
        // leaves 6 s for the rest.
        timer_.expires_after(timeout);
        timer_.async_wait([this](const error_code& error) {
            if (!error) Abandon();
        });
        resolver_.async_resolve(host_, std::to_string(port_),
                                [this](const error_code& error, const asio::ip::tcp::resolver::results_type& results) {
                                    if (error) return Finish();
                                    stream_.async_connect(results, [this](const error_code& connectError,
                                                                          const asio::ip::tcp::endpoint&) {
                                        if (connectError) return Finish();
                                        Write();
                                    });
                                });
    }

    // Ends every pending step; their handlers then finish the exchange without an answer.
    void Abandon() {
        resolver_.cancel();
        stream_.close();
        timer_.cancel();
    }

    PlainHttpResult TakeResult() { return std::move(result_); }

private:
    void Write() {
        http::async_write(stream_, request_, [this](const error_code& error, std::size_t) {
            if (error) return Finish();
            http::async_read(stream_, buffer_, parser_, [this](const error_code& readError, std::size_t) {
                // Any complete answer counts, a 404 as much as a 200; after an error the result
                // keeps status 0 and an empty body.
                if (!readError) {
                    result_.status = static_cast<int>(parser_.get().result_int());
                    result_.body = std::move(parser_.get().body());
                }
                Finish();
            });
        });
    }

    void Finish() {
        // A timer left running would keep io.run, and so the caller, waiting until the timeout.
        timer_.cancel();
        error_code ignored;
        stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        stream_.close();
    }

    asio::ip::tcp::resolver resolver_;
    beast::tcp_stream stream_;
    asio::steady_timer timer_;
    std::string host_;
    std::uint16_t port_;
    http::request<http::empty_body> request_;
    http::response_parser<http::string_body> parser_;
    beast::flat_buffer buffer_;
    PlainHttpResult result_;
};

}  // namespace

PlainHttpResult PlainHttpRequest(std::string_view method, std::string_view host, std::uint16_t port,
                                 std::string_view path, int timeoutMs) {
    if (method.empty() || host.empty() || port == 0 || path.empty() || path.front() != '/' || timeoutMs <= 0) return {};
    asio::io_context io;
    Exchange exchange(io, method, host, port, path);
    exchange.Start(std::chrono::milliseconds(timeoutMs));
    // A stop request from another thread ends the exchange on this thread's io_context.
    const std::stop_callback onStop(CurrentStopToken(), [&io, &exchange] {
        // Posted because the stop callback may run on another thread, while the exchange belongs
        // to the one in io.run. Declared last, onStop is destroyed first, and its destructor waits
        // for a callback running elsewhere, so io and exchange outlive it.
        asio::post(io, [&exchange] { exchange.Abandon(); });
    });
    io.run();
    return exchange.TakeResult();
}

}  // namespace korvex::platform
