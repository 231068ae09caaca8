#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace korvex::devtools {

class Connection;

// The open connections in insertion order, under the registry lock. Lookups return the first match.
class ConnectionRegistry {
public:
    explicit ConnectionRegistry(std::size_t capacity) : capacity_(capacity) {}

    // False when `capacity` connections are registered already.
    bool Add(std::shared_ptr<Connection> connection);
    std::shared_ptr<Connection> FindByPath(const std::string& path) const;
    std::shared_ptr<Connection> FindById(std::int64_t connectionId) const;
    // Takes the connection out of the registry and hands it back; none when it was not there.
    std::shared_ptr<Connection> Remove(std::int64_t connectionId);
    std::vector<std::shared_ptr<Connection>> All() const;

private:
    const std::size_t capacity_;
    mutable std::mutex lock_;
    std::vector<std::shared_ptr<Connection>> connections_;
};

}  // namespace korvex::devtools
