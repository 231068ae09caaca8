#pragma once

#include <string>
#include <string_view>

namespace korvex::json {
class ScriptJson;
}

namespace korvex::engine {

// The creation time at `path` of a service answer ("create_time", Unix seconds) as the lists show
// it. Empty when the answer has no number there (missing, null, a text): an empty cell, never a
// made-up date.
std::string ServiceTimeText(json::ScriptJson& answer, std::string_view path);

}  // namespace korvex::engine
