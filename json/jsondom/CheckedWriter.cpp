/*
 * Reads RapidJSON's own level stack to tell whether a value or a closing bracket may come next,
 * changing nothing.
 */
#include "json/jsondom/JsonHandles.h"

#include <algorithm>

namespace korvex::json {

CheckedWriter::CheckedWriter(rapidjson::StringBuffer& buffer, std::size_t levelDepth)
    : rapidjson::Writer<rapidjson::StringBuffer>(buffer, nullptr,
                                                 levelDepth > 0 ? std::min(levelDepth, kMaxJsonDepth) : kDefaultLevelDepth) {}

bool CheckedWriter::CanWriteValue(bool isString) const {
    if (!os_) return false;
    if (level_stack_.Empty()) return !hasRoot_;
    const Level* level = level_stack_.template Top<Level>();
    // Keys and values both count: after {"a":1 the count is 2, so only a string, the next key,
    // fits.
    return level->inArray || level->valueCount % 2 != 0 || isString;
}

bool CheckedWriter::CanEndObject() const {
    if (!os_ || level_stack_.Empty()) return false;
    const Level* level = level_stack_.template Top<Level>();
    // An odd count means a key still lacks its value.
    return !level->inArray && level->valueCount % 2 == 0;
}

bool CheckedWriter::CanEndArray() const {
    if (!os_ || level_stack_.Empty()) return false;
    return level_stack_.template Top<Level>()->inArray;
}

}  // namespace korvex::json
