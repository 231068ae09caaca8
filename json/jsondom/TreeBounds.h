#pragma once

#include "json/jsondom/JsonHandles.h"

#include <cstddef>
#include <cstdint>

namespace korvex::json::TreeBounds {

// Whether containers in `value` nest at most kMaxJsonDepth deep, so that a deep copy may recurse
// over it. The check itself walks without recursion.
bool FitsDepth(const rapidjson::Value& value);
// FitsDepth, and every number is finite: what RapidJSON's writer writes whole as JSON text.
bool IsWritable(const rapidjson::Value& value);

// Hands a reader's events on to `target` and stops the reader (which then reports
// kParseErrorTermination) at the first container that would nest deeper than kMaxJsonDepth.
template <typename Target>
class DepthBoundHandler {
public:
    explicit DepthBoundHandler(Target& target) : target_(target) {}

    bool TooDeep() const { return tooDeep_; }

    bool Null() { return target_.Null(); }
    bool Bool(bool value) { return target_.Bool(value); }
    bool Int(int value) { return target_.Int(value); }
    bool Uint(unsigned value) { return target_.Uint(value); }
    bool Int64(std::int64_t value) { return target_.Int64(value); }
    bool Uint64(std::uint64_t value) { return target_.Uint64(value); }
    bool Double(double value) { return target_.Double(value); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool copy) {
        return target_.RawNumber(text, length, copy);
    }
    bool String(const char* text, rapidjson::SizeType length, bool copy) { return target_.String(text, length, copy); }
    bool Key(const char* text, rapidjson::SizeType length, bool copy) { return target_.Key(text, length, copy); }
    bool StartObject() { return Open() && target_.StartObject(); }
    bool EndObject(rapidjson::SizeType count) {
        --depth_;
        return target_.EndObject(count);
    }
    bool StartArray() { return Open() && target_.StartArray(); }
    bool EndArray(rapidjson::SizeType count) {
        --depth_;
        return target_.EndArray(count);
    }

protected:
    Target& target_;

private:
    bool Open() {
        if (depth_ == kMaxJsonDepth) {
            tooDeep_ = true;
            return false;
        }
        ++depth_;
        return true;
    }

    std::size_t depth_ = 0;
    bool tooDeep_ = false;
};

}  // namespace korvex::json::TreeBounds
