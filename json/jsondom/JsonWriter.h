#pragma once

#include "json/jsondom/JsonHandles.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace korvex::json {

// Writes compact UTF-8 JSON into a JsonStringBuffer. Owns its writer (move-only). The buffer must
// outlive the writer's use of it. Every write returns false and writes nothing when it is out of
// order (a value where a key is due, a second root, an end without its start) or without handle.
class JsonWriter {
public:
    JsonWriter() = default;
    JsonWriter(JsonWriter&&) noexcept = default;
    JsonWriter& operator=(JsonWriter&&) noexcept = default;
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;
    ~JsonWriter() = default;

    JsonWriterHandle GetHandle() const { return writer_.get(); }
    // Takes ownership of `writer`; the earlier one is released.
    void SetHandle(std::unique_ptr<CheckedWriter> writer) { writer_ = std::move(writer); }

    // Makes a writer over `buffer` (an earlier writer is released first). `levelDepth` is the
    // nesting depth reserved up front (at most kMaxJsonDepth), 0 for the default.
    bool Create(JsonStringBufferHandle buffer, int levelDepth = 0);
    void Destroy();
    // Starts over on `buffer`.
    void Reset(JsonStringBufferHandle buffer);
    bool IsComplete() const;
    int GetMaxDecimalPlaces() const;
    void SetMaxDecimalPlaces(int places);
    // Writes `json` as it is, after checking that it is one valid JSON value nested no deeper than
    // kMaxJsonDepth; `kind` is JsonKind.
    bool RawValue(std::string_view json, int kind);
    void Flush();
    bool Null();
    bool StartObject();
    bool StartArray();
    bool Bool(bool value);
    bool Int(int value);
    bool Int64(std::int64_t value);
    // NaN and infinities are refused (JSON has neither), and nothing is written.
    bool Double(double value);
    // Writes a number given as text, after checking that it is a JSON number.
    bool RawNumber(std::string_view number);
    bool String(std::string_view text);
    bool Key(std::string_view name);
    // The counts are passed through to RapidJSON, which ignores them.
    bool EndObject(int memberCount = 0);
    bool EndArray(int elementCount = 0);

private:
    std::unique_ptr<CheckedWriter> writer_;
};

}  // namespace korvex::json
