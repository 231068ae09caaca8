#pragma once

#include <rapidjson/document.h>

namespace korvex::json::CreatedValues {

// Free-standing values made by JsonValue::Create. They are remembered so that Destroy releases
// only those, and never a value that lives inside a document.
rapidjson::Value* Make(rapidjson::Type kind);
void Release(rapidjson::Value* value);

}  // namespace korvex::json::CreatedValues
