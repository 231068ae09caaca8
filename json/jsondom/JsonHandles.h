#pragma once

// The RapidJSON types that stand behind the JSON DOM handles. A handle is a plain pointer to one of
// them; 0 (nullptr) means "no handle".

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstddef>
#include <limits>
#include <string_view>

namespace korvex::json {

// Value kinds, numbered as RapidJSON numbers them.
struct JsonKind {
    static constexpr int Null = 0;
    static constexpr int False = 1;
    static constexpr int True = 2;
    static constexpr int Object = 3;
    static constexpr int Array = 4;
    static constexpr int String = 5;
    static constexpr int Number = 6;
};

// How deep containers may nest ("[]" is depth 1, a scalar root 0). RapidJSON copies and writes a
// value by recursion, so the layer refuses to parse, copy or write anything deeper; the browser's
// own messages stay far below this.
inline constexpr std::size_t kMaxJsonDepth = 512;

// RapidJSON counts string lengths in 32 bits.
inline bool FitsLength(std::string_view text)
{
    return text.size() <= std::numeric_limits<rapidjson::SizeType>::max();
}

using JsonValueHandle = rapidjson::Value*;
using JsonDocumentHandle = rapidjson::Document*;
using JsonAllocator = rapidjson::Document::AllocatorType;
using JsonStringBufferHandle = rapidjson::StringBuffer*;

// RapidJSON's writer asserts (and so ends the program) when it is driven out of order. This writer
// exposes enough of its state for JsonWriter to refuse such calls instead.
class CheckedWriter : public rapidjson::Writer<rapidjson::StringBuffer> {
public:
    // `levelDepth` 0 = RapidJSON's default; more than kMaxJsonDepth is reserved as kMaxJsonDepth
    // (the level stack still grows when needed).
    CheckedWriter(rapidjson::StringBuffer& buffer, std::size_t levelDepth);

    // Whether a value of the given kind may come next (an object wants a key first; the root
    // takes one value only).
    bool CanWriteValue(bool isString) const;
    bool CanEndObject() const;
    bool CanEndArray() const;
    bool HasOutput() const { return os_ != nullptr; }
    void FlushOutput() {
        if (os_) os_->Flush();
    }
};

using JsonWriterHandle = CheckedWriter*;

}  // namespace korvex::json
