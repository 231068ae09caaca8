#pragma once

#include <string>
#include <string_view>

namespace korvex::platform {

// One final, masked text frame as a client sends it, ready to go on the wire. Every frame gets a
// fresh random masking key.
std::string MakeClientTextFrame(std::string_view payload);

}  // namespace korvex::platform
