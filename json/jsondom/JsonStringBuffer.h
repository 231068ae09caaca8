#pragma once

#include "json/jsondom/JsonHandles.h"

#include <cstddef>
#include <memory>
#include <string>

namespace korvex::json {

// A growable buffer of UTF-8 text that a JsonWriter writes into. Owns its buffer (move-only).
class JsonStringBuffer {
public:
    JsonStringBuffer() = default;
    JsonStringBuffer(JsonStringBuffer&&) noexcept = default;
    JsonStringBuffer& operator=(JsonStringBuffer&&) noexcept = default;
    JsonStringBuffer(const JsonStringBuffer&) = delete;
    JsonStringBuffer& operator=(const JsonStringBuffer&) = delete;
    ~JsonStringBuffer() = default;

    JsonStringBufferHandle GetHandle() const { return buffer_.get(); }
    // Takes ownership of `buffer`; the earlier one is released.
    void SetHandle(std::unique_ptr<rapidjson::StringBuffer> buffer) { buffer_ = std::move(buffer); }

    // `allocator` 0 = RapidJSON's own. An earlier buffer is released first.
    bool Create(rapidjson::CrtAllocator* allocator = nullptr);
    void Destroy();
    void Put(char c);
    // Like Put; reserves room itself when the caller has not.
    void PutUnsafe(char c);
    void Flush();
    void Clear();
    void ShrinkToFit();
    void Reserve(std::size_t count);
    // Removes the last `count` bytes (all of them when there are fewer).
    void Pop(std::size_t count);
    // Appends `count` bytes and returns where they start (valid until the buffer next changes);
    // nullptr without handle or for an absurd count.
    char* Push(std::size_t count);
    char* PushUnsafe(std::size_t count);
    std::string GetString() const;
    std::size_t GetSize() const;
    std::size_t GetLength() const;

private:
    std::unique_ptr<rapidjson::StringBuffer> buffer_;
};

}  // namespace korvex::json
