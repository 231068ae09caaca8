#pragma once

#include <string_view>

namespace korvex::json {

// The helper functions that every document scope gets before its document: get__nodeValue,
// get__count, get__name_All, get__extend, and the toJSON family where the engine lacks it.
std::string_view SupportScript();

}  // namespace korvex::json
