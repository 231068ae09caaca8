#pragma once

#include "app/engine/ServicePage.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace korvex::engine {

// How a profile page writes a region ("IP属地：浙江"). A region taken from a comment's label is
// written the same way, so that export filters and exports read both alike.
inline constexpr std::string_view kIpRegionPrefix = "IP属地：";

// Longer than any place name; a longer text is no label.
inline constexpr std::size_t kMaxIpLabelBytes = 64;

// The comment's "ip_label" at `pointer` ("浙江"), blanks around it dropped, ill-formed UTF-8 as
// U+FFFD. Empty for anything but a JSON string (missing, null, a number, an object, an array), for
// blanks only, and for a text that cannot be a place: digits alone, longer than kMaxIpLabelBytes,
// or holding control characters.
std::string IpLabelAt(const ServicePage& page, std::string_view pointer);

// The region a non-empty label stands for: kIpRegionPrefix followed by the label.
std::string RegionOfLabel(std::string_view label);

}  // namespace korvex::engine
