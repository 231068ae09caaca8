#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korvex::devtools::testing {

// A WebSocket server on 127.0.0.1 that plays the browser's side of a DevTools connection.
// Connections are numbered 1, 2, ... in the order they were accepted. Every command received is
// recorded and handed to the responder, whose answers are sent back in order.
class FakeBrowser {
public:
    using Responder = std::function<std::vector<std::string>(int connection, const std::string& message)>;

    FakeBrowser();
    ~FakeBrowser();
    FakeBrowser(const FakeBrowser&) = delete;
    FakeBrowser& operator=(const FakeBrowser&) = delete;

    std::uint16_t Port() const;

    // From now on upgrade requests are answered "403 Forbidden", as the browser answers one with an Origin.
    void RejectUpgrades();

    // The default responder answers every command with {"id":N,"result":{}}.
    void SetResponder(Responder responder);

    // The upgrade request of a connection: its target ("GET" path) and its headers.
    struct Upgrade {
        std::string target;
        std::multimap<std::string, std::string> headers;
    };
    std::vector<Upgrade> Upgrades() const;

    std::vector<std::string> Received(int connection) const;
    std::size_t ConnectionCount() const;

    // Waits (generously bounded) until `ready` holds for the commands received on `connection`.
    bool WaitForReceived(int connection, const std::function<bool(const std::vector<std::string>&)>& ready,
                         std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
    bool WaitForConnections(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
    // Waits until the client has closed or lost `connection`.
    bool WaitForClosed(int connection, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

    void SendText(int connection, std::string text);
    // One message split into the given frames (the first a text frame, the rest continuations).
    void SendFragmented(int connection, std::vector<std::string> frames);
    void SendClose(int connection);
    // Closes the TCP connection without a close frame.
    void DropTcp(int connection);

    // The "id" member of a command (0 when absent).
    static std::int64_t IdOf(const std::string& message);
    static std::string MethodOf(const std::string& message);
    static std::string SessionIdOf(const std::string& message);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace korvex::devtools::testing
