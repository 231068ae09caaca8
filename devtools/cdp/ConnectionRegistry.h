#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvex::devtools {

struct RegistryEntry {
    std::int64_t connectionId = 0;
    std::int64_t connectionKey = 0;
    std::string path;  // "/devtools/page/" + target id
    std::string webSocketUrl;
};

// The open connections in insertion order, under the registry lock. Lookups return the first match.
class ConnectionRegistry {
public:
    void Add(RegistryEntry entry);
    std::optional<RegistryEntry> FindByPath(const std::string& path) const;
    std::optional<RegistryEntry> FindById(std::int64_t connectionId) const;
    // Removes the first entry of that connection; false when there was none.
    bool Remove(std::int64_t connectionId);

private:
    mutable std::mutex lock_;
    std::vector<RegistryEntry> entries_;
};

}  // namespace korvex::devtools
