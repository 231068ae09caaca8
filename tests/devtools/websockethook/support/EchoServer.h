#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvex::devtools::testing {

// A WebSocket server on 127.0.0.1 that sends every message back as it came (text as text, binary as
// binary) and records what it received.
class EchoServer {
public:
    struct Message {
        bool binary = false;
        std::string data;
        bool operator==(const Message&) const = default;
    };

    EchoServer();
    ~EchoServer();
    EchoServer(const EchoServer&) = delete;
    EchoServer& operator=(const EchoServer&) = delete;

    std::uint16_t Port() const;
    // "ws://127.0.0.1:<port>" + path.
    std::string Url(const std::string& path = "/") const;
    std::vector<Message> Received() const;
    // Waits (generously bounded) until `count` messages were received in all.
    bool WaitForCount(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace korvex::devtools::testing
