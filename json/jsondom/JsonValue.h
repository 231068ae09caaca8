#pragma once

#include "json/jsondom/JsonHandles.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvex::json {

// A view of one JSON value inside a document, or of a value made by Create. The object never owns
// its handle: copying or destroying it does nothing to the value. Without a handle every method
// returns its neutral result (-1 for GetType, false, 0, an empty text, a JsonValue without handle).
//
// All texts are UTF-8. Methods that add or build values take the allocator of the document the
// value belongs to (JsonDocument::GetAllocator); without one they do nothing. Values handed out
// stay valid while their document lives and the part of it that holds them is not changed.
// Methods that return a JsonValue return the value worked on (the object for member additions,
// the array for element additions) or a value without handle when nothing was done.
class JsonValue {
public:
    JsonValue() = default;
    explicit JsonValue(JsonValueHandle handle) : handle_(handle) {}

    JsonValueHandle GetHandle() const { return handle_; }
    void SetHandle(JsonValueHandle handle) { handle_ = handle; }
    bool HasHandle() const { return handle_ != nullptr; }

    // Lifetime and kind. Create makes a free-standing value of `kind` (JsonKind) owned by its
    // maker, who releases it with Destroy; an earlier handle of the object is not touched.
    // Destroy releases only values made by Create (any other handle is just dropped).
    bool Create(int kind);
    void Destroy();
    int GetType() const;
    bool IsNull() const;
    bool IsFalse() const;
    bool IsTrue() const;
    bool IsBool() const;
    bool IsObject() const;
    bool IsArray() const;
    bool IsNumber() const;
    bool IsInt() const;
    bool IsUint() const;
    bool IsInt64() const;
    bool IsUint64() const;
    bool IsDouble() const;
    bool IsString() const;
    bool IsLosslessDouble() const;
    bool IsFloat() const;
    bool IsLosslessFloat() const;

    // Scalars. A getter on a value of another kind gives the neutral result; numbers convert
    // between integer and floating point when the value fits.
    bool GetBool() const;
    int GetInt() const;
    std::int64_t GetInt64() const;
    double GetDouble() const;
    float GetFloat() const;
    std::string GetString() const;
    JsonValue SetNull() const;
    JsonValue SetObject() const;
    JsonValue SetArray() const;
    JsonValue SetBool(bool value) const;
    JsonValue SetInt(int value) const;
    JsonValue SetInt64(std::int64_t value) const;
    JsonValue SetDouble(double value) const;
    JsonValue SetFloat(float value) const;
    JsonValue SetString(std::string_view text, JsonAllocator* allocator) const;

    // Object members. Added values are deep copies made with `allocator`; the source stays as it is.
    // A source nested deeper than kMaxJsonDepth is not copied (a value without handle).
    std::size_t GetMemberCount() const;
    bool IsObjectEmpty() const;
    // Fills whichever of `names` and `values` is given, in member order; returns the member count.
    std::size_t GetMembers(std::vector<std::string>* names, std::vector<JsonValue>* values) const;
    bool HasMember(std::string_view name) const;
    JsonValue FindMember(std::string_view name) const;
    JsonValue AddMember(std::string_view name, JsonValueHandle value, JsonAllocator* allocator) const;
    JsonValue AddMemberNull(std::string_view name, JsonAllocator* allocator) const;
    JsonValue AddMemberArray(std::string_view name, JsonAllocator* allocator) const;
    JsonValue AddMemberObject(std::string_view name, JsonAllocator* allocator) const;
    JsonValue AddMemberBool(std::string_view name, bool value, JsonAllocator* allocator) const;
    JsonValue AddMemberInt(std::string_view name, int value, JsonAllocator* allocator) const;
    JsonValue AddMemberInt64(std::string_view name, std::int64_t value, JsonAllocator* allocator) const;
    JsonValue AddMemberFloat(std::string_view name, float value, JsonAllocator* allocator) const;
    JsonValue AddMemberDouble(std::string_view name, double value, JsonAllocator* allocator) const;
    JsonValue AddMemberString(std::string_view name, std::string_view text, JsonAllocator* allocator) const;
    void RemoveAllMembers() const;
    // RemoveMember moves the last member into the gap; EraseMember keeps the order. True when found.
    bool RemoveMember(std::string_view name) const;
    bool EraseMember(std::string_view name) const;

    // Arrays. Added values are deep copies made with `allocator`, bounded as for members.
    std::size_t GetSize() const;
    bool IsEmpty() const;
    void Clear() const;
    JsonValue GetAt(std::size_t index) const;
    JsonValue PushBack(JsonValueHandle value, JsonAllocator* allocator) const;
    JsonValue PushBackNull(JsonAllocator* allocator) const;
    JsonValue PushBackObject(JsonAllocator* allocator) const;
    JsonValue PushBackArray(JsonAllocator* allocator) const;
    JsonValue PushBackBool(bool value, JsonAllocator* allocator) const;
    JsonValue PushBackInt(int value, JsonAllocator* allocator) const;
    JsonValue PushBackInt64(std::int64_t value, JsonAllocator* allocator) const;
    JsonValue PushBackFloat(float value, JsonAllocator* allocator) const;
    JsonValue PushBackDouble(double value, JsonAllocator* allocator) const;
    JsonValue PushBackString(std::string_view text, JsonAllocator* allocator) const;
    JsonValue PopBack() const;
    // Removes the elements [first, last); an out-of-range pair does nothing.
    JsonValue Erase(std::size_t first, std::size_t last) const;

    // Whole values. Swap exchanges two values of the same document (neither inside the other).
    JsonValue Swap(JsonValueHandle other) const;
    // A deep copy of `source`, refused when it nests deeper than kMaxJsonDepth.
    JsonValue Copy(JsonValueHandle source, JsonAllocator* allocator) const;
    // Writes the value. False, with nothing written, when it nests deeper than kMaxJsonDepth or
    // holds a NaN or an infinity (JSON has neither), or when the writer is not ready for a value.
    bool Accept(JsonWriterHandle writer) const;
    // The value as compact JSON text; empty without handle or when it cannot be written.
    std::string ToText() const;

protected:
    JsonValueHandle handle_ = nullptr;
};

}  // namespace korvex::json
