#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace korvex::dataservice::testing {

// A raw HTTP server on 127.0.0.1 that records the exact bytes of every request it receives and
// answers each one, on a connection of its own, with the bytes its responder returns.
class RecordingServer {
public:
    // The raw response to a request; std::nullopt never answers and holds the connection until
    // the client gives up or the server ends.
    using Responder = std::function<std::optional<std::string>(const std::string& request)>;

    // Socks5 first speaks the SOCKS5 handshake (no authentication) and records its target.
    enum class Mode { Http, Socks5 };

    // With `holdAfterAnswer` the connection stays open after the answer until the client closes it.
    explicit RecordingServer(Responder responder, Mode mode = Mode::Http, bool holdAfterAnswer = false);
    ~RecordingServer();
    RecordingServer(const RecordingServer&) = delete;
    RecordingServer& operator=(const RecordingServer&) = delete;

    int Port() const { return port_; }
    // "127.0.0.1:port"
    std::string Address() const;
    // "http://127.0.0.1:port"
    std::string Base() const { return "http://" + Address(); }

    std::vector<std::string> Requests() const;
    // "host:port" of every SOCKS5 connect request.
    std::vector<std::string> SocksTargets() const;
    // Connections that opened with a TLS handshake (which this server does not speak).
    int TlsAttempts() const;
    // Connections held open that the client then closed.
    int AbandonedConnections() const;

    // Waits, at most 30 s, until `count` requests have arrived.
    bool WaitForRequests(std::size_t count) const;
    // Waits, at most 30 s, until `count` unanswered connections were closed by the client.
    bool WaitForAbandoned(int count) const;

private:
    void Serve();
    void Handle(int connection);
    bool WaitReadable(int fd) const;
    bool ReadExact(int fd, std::size_t length, std::string& out) const;
    bool SocksHandshake(int connection);
    std::optional<std::string> ReadRequest(int connection, std::string buffer);
    void HoldUntilClosed(int connection);

    Responder responder_;
    Mode mode_;
    bool holdAfterAnswer_;
    int listener_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    int port_ = 0;
    std::thread thread_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> requests_;
    std::vector<std::string> socksTargets_;
    int tlsAttempts_ = 0;
    int abandoned_ = 0;
};

// "HTTP/1.1 <status>" with the given header lines, Content-Length, "Connection: close" and body.
std::string Response(std::string_view status, const std::vector<std::string>& headerLines, std::string_view body);

}  // namespace korvex::dataservice::testing
