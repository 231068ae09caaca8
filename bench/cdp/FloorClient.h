#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The least a client can do for one call: a blocking WebSocket that writes the command and reads
// until the reply with its id, on the calling thread. No pool, no table, no other thread.
class FloorClient {
public:
    FloorClient(const std::string& host, std::uint16_t port, const std::string& path);
    ~FloorClient();

    bool Connected() const;
    // Sends the command under the next id and returns the reply text (empty on failure).
    std::string Call(const std::string& methodAndParams);

    // Writes `count` commands back to back, then reads until every reply is in; false on failure.
    // Tells what the browser itself can answer per second on one connection.
    bool Pipeline(const std::string& methodAndParams, int count);

    // Keeps `inFlight` commands outstanding until `count` replies are in, writing the next command as
    // each reply arrives: what one connection can answer with as many calls open as callers.
    bool KeepInFlight(const std::string& methodAndParams, int count, int inFlight);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
