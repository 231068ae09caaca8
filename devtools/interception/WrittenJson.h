#pragma once

#include "json/jsondom/JsonWriter.h"

#include <functional>
#include <string>

namespace korvex::devtools {

// The JSON text that `write` writes with a fresh writer (one complete value).
std::string WrittenJson(const std::function<void(json::JsonWriter&)>& write);

}  // namespace korvex::devtools
