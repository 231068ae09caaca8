#pragma once

#include <string>
#include <string_view>

namespace korvex::engine {

class ServicePage;

// The creation time at `pointer` of a service answer ("create_time", Unix seconds) as the lists
// show it, from the number's own digits. Empty when the answer has no number there (missing, null,
// a text): an empty cell, never a made-up date.
std::string ServiceTimeText(ServicePage& answer, std::string_view pointer);

}  // namespace korvex::engine
