/*
 * Keeps heap values in one locked table keyed by their own address: Make hands out the raw pointer
 * while the table keeps ownership, and Release frees only what it finds there.
 */
#include "json/jsondom/CreatedValues.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace korvex::json::CreatedValues {
namespace {

// Values of different threads meet here, so the table has its own lock.
struct Table {
    std::mutex lock;
    std::unordered_map<rapidjson::Value*, std::unique_ptr<rapidjson::Value>> values;
};

Table& Values() {
    static Table table;
    return table;
}

}  // namespace

rapidjson::Value* Make(rapidjson::Type kind) {
    auto value = std::make_unique<rapidjson::Value>(kind);
    // Read before the move below empties `value`.
    rapidjson::Value* handle = value.get();
    Table& table = Values();
    const std::lock_guard guard(table.lock);
    table.values.emplace(handle, std::move(value));
    return handle;
}

void Release(rapidjson::Value* value) {
    if (!value) return;
    // Declared outside the locked block, so the value is destroyed after the lock is let go.
    std::unique_ptr<rapidjson::Value> owned;
    {
        Table& table = Values();
        const std::lock_guard guard(table.lock);
        const auto it = table.values.find(value);
        if (it == table.values.end()) return;
        owned = std::move(it->second);
        table.values.erase(it);
    }
}

}  // namespace korvex::json::CreatedValues
