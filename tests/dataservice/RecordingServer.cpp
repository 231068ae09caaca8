/*
 * Runs a small HTTP server on a loopback port and keeps the requests it receives for a test to
 * inspect. The constructor opens the port and starts one thread, which takes connections one at a
 * time: an optional SOCKS5 handshake, one request, then the responder's answer. The records are
 * shared with the test under one mutex, and a condition variable announces new requests, TLS
 * attempts and abandoned connections. The destructor writes to a pipe that is polled beside each
 * socket, which ends waits for data so that the thread can be joined.
 */
#include "RecordingServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

namespace korvex::dataservice::testing {

namespace {

// Limits how long a test waits, so a missing event fails it instead of hanging it.
constexpr auto kBound = std::chrono::seconds(30);

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::size_t ContentLength(const std::string& head)
{
    const std::string lower = Lower(head);
    // The leading line break ties the match to the start of a line. The pattern is 17 characters
    // long, and stoul skips the blank before the number.
    const std::size_t at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos)
        return 0;
    return std::stoul(lower.substr(at + 17));
}

bool SendAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error instead of a signal that ends the process.
        const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

}  // namespace

RecordingServer::RecordingServer(Responder responder, Mode mode, bool holdAfterAnswer)
    : responder_(std::move(responder)), mode_(mode), holdAfterAnswer_(holdAfterAnswer)
{
    int wake[2];
    if (pipe(wake) != 0)
        throw std::runtime_error("pipe");
    wakeRead_ = wake[0];
    wakeWrite_ = wake[1];
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in the address is still zero, so the system picks a free one and getsockname reads
    // it back.
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("listen");
    port_ = ntohs(address.sin_port);
    // Started last, because Serve uses the listener and the pipe at once.
    thread_ = std::thread([this] { Serve(); });
}

RecordingServer::~RecordingServer()
{
    const char stop = 's';
    // Nobody reads this byte, so the pipe stays readable and later waits end at once too.
    [[maybe_unused]] const ssize_t written = write(wakeWrite_, &stop, 1);
    // The descriptors may be closed only after the thread has stopped using them.
    thread_.join();
    close(listener_);
    close(wakeRead_);
    close(wakeWrite_);
}

std::string RecordingServer::Address() const
{
    return "127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> RecordingServer::Requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<std::string> RecordingServer::SocksTargets() const
{
    std::lock_guard lock(mutex_);
    return socksTargets_;
}

int RecordingServer::TlsAttempts() const
{
    std::lock_guard lock(mutex_);
    return tlsAttempts_;
}

int RecordingServer::AbandonedConnections() const
{
    std::lock_guard lock(mutex_);
    return abandoned_;
}

bool RecordingServer::WaitForRequests(std::size_t count) const
{
    std::unique_lock lock(mutex_);
    // Returns at once if the count is already reached, and false when the time limit passes first.
    return changed_.wait_for(lock, kBound, [&] { return requests_.size() >= count; });
}

bool RecordingServer::WaitForAbandoned(int count) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kBound, [&] { return abandoned_ >= count; });
}

bool RecordingServer::WaitReadable(int fd) const
{
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0)
            return false;
        // Checked first, so a stop wins over data that is waiting.
        if (fds[1].revents != 0)
            return false;
        // A hang-up or error also counts as readable; the recv or accept that follows then reports
        // it.
        if (fds[0].revents != 0)
            return true;
    }
}

// Appends to out, and returns false on a closed connection, an error or a stop, keeping the bytes
// read so far.
bool RecordingServer::ReadExact(int fd, std::size_t length, std::string& out) const
{
    while (length > 0) {
        if (!WaitReadable(fd))
            return false;
        char buffer[4096];
        const ssize_t got = recv(fd, buffer, std::min(length, sizeof buffer), 0);
        if (got <= 0)
            return false;
        out.append(buffer, static_cast<std::size_t>(got));
        length -= static_cast<std::size_t>(got);
    }
    return true;
}

void RecordingServer::Serve()
{
    while (WaitReadable(listener_)) {
        const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        Handle(connection);
        close(connection);
    }
}

bool RecordingServer::SocksHandshake(int connection)
{
    std::string greeting;
    // The greeting holds version 5, a count and that many methods; the reply selects no
    // authentication. The explicit length 2 is needed because the literal contains a zero byte.
    if (!ReadExact(connection, 2, greeting) || greeting[0] != 5 ||
        !ReadExact(connection, static_cast<unsigned char>(greeting[1]), greeting) || !SendAll(connection, {"\x05\x00", 2}))
        return false;
    std::string request;
    if (!ReadExact(connection, 4, request))
        return false;
    std::string host;
    std::string raw;
    // Type 1 is a four-byte IPv4 address, type 3 a name preceded by its length.
    if (request[3] == 1) {
        if (!ReadExact(connection, 4, raw))
            return false;
        char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, raw.data(), text, sizeof text);
        host = text;
    } else if (request[3] == 3) {
        std::string length;
        if (!ReadExact(connection, 1, length) || !ReadExact(connection, static_cast<unsigned char>(length[0]), host))
            return false;
    } else {
        return false;
    }
    std::string port;
    if (!ReadExact(connection, 2, port))
        return false;
    // High byte first: 31 and 144 give 31 * 256 + 144 = 8080.
    const int portNumber = static_cast<unsigned char>(port[0]) * 256 + static_cast<unsigned char>(port[1]);
    {
        std::lock_guard lock(mutex_);
        socksTargets_.push_back(host + ":" + std::to_string(portNumber));
    }
    return SendAll(connection, {"\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10});
}

std::optional<std::string> RecordingServer::ReadRequest(int connection, std::string buffer)
{
    std::size_t headEnd;
    // Reading single bytes stops exactly at the end of the head, before the body.
    while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
        if (!ReadExact(connection, 1, buffer))
            return std::nullopt;
    }
    // The 2 keeps the last header's line break, the 4 also counts the blank line. A head ending at
    // 40 with length 7 gives 51 bytes.
    const std::size_t total = headEnd + 4 + ContentLength(buffer.substr(0, headEnd + 2));
    if (buffer.size() < total && !ReadExact(connection, total - buffer.size(), buffer))
        return std::nullopt;
    return buffer;
}

void RecordingServer::HoldUntilClosed(int connection)
{
    char buffer[256];
    // Further input is discarded; only the client's closing counts as abandoned, not a stop of the
    // server.
    while (WaitReadable(connection)) {
        if (recv(connection, buffer, sizeof buffer, 0) <= 0) {
            std::lock_guard lock(mutex_);
            ++abandoned_;
            changed_.notify_all();
            return;
        }
    }
}

void RecordingServer::Handle(int connection)
{
    if (mode_ == Mode::Socks5 && !SocksHandshake(connection))
        return;
    std::string first;
    if (!ReadExact(connection, 1, first))
        return;
    // Hex 16 opens a TLS handshake record, whereas a plain request starts with a letter.
    if (first[0] == '\x16') {
        std::lock_guard lock(mutex_);
        ++tlsAttempts_;
        changed_.notify_all();
        return;
    }
    const std::optional<std::string> request = ReadRequest(connection, first);
    if (!request)
        return;
    {
        std::lock_guard lock(mutex_);
        // Recorded before the responder runs, so a test can act while the answer is still pending.
        requests_.push_back(*request);
        changed_.notify_all();
    }
    const std::optional<std::string> response = responder_(*request);
    if (response && !SendAll(connection, *response))
        return;
    if (!response || holdAfterAnswer_)
        HoldUntilClosed(connection);
}

std::string Response(std::string_view status, const std::vector<std::string>& headerLines, std::string_view body)
{
    std::string response = "HTTP/1.1 " + std::string(status) + "\r\n";
    for (const std::string& line : headerLines)
        response += line + "\r\n";
    // These two lines follow the caller's own. The server reads one request per connection, so the
    // client is told not to reuse it.
    response += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    response += body;
    return response;
}

}  // namespace korvex::dataservice::testing
