#pragma once

#include <httplib.h>

#include <thread>

namespace korvex::devtools::testing {

// A cpp-httplib server on 127.0.0.1 at a port the system picks, served on a thread of its own
// until the object goes.
class LocalServer {
public:
    LocalServer() = default;
    ~LocalServer() { Stop(); }
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    httplib::Server& Routes() { return server_; }

    // False when no port could be bound.
    bool Start()
    {
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0)
            return false;
        // The socket listens from the bind on; connections wait in its queue until accepted.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() before the loop runs would be lost and leave the thread listening for ever.
        for (int i = 0; i < 5000 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    }

    void Stop()
    {
        server_.stop();
        if (thread_.joinable())
            thread_.join();
    }

    int Port() const { return port_; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace korvex::devtools::testing
