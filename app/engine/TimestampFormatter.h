#pragma once

#include <string>
#include <string_view>

namespace korvex::engine {

// Turns a service time into "yyyy-MM-dd hh:mm:ss".
// A text of exactly 10 characters is Unix seconds, shown as UTC+8 wall-clock time whatever the
// machine's zone; hourStyle 1 gives a 12-hour clock (no AM/PM), 2 a 24-hour clock, anything else
// the locale's choice. Any other text is milliseconds, read as a JavaScript number would be and
// shown in the machine's local time zone with a 24-hour clock; a text that is not a number gives
// the NaN rendering a JavaScript Date would.
std::string TimestampFormatter(std::string_view text, int hourStyle = 0);

}  // namespace korvex::engine
