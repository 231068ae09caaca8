#pragma once

#include <cstdint>
#include <vector>

namespace korvex::devtools {

// Two integers an element script returned joined by ","; (-1, -1) when it returned fewer.
struct ElementPair {
    int first = -1;
    int second = -1;
};

// A position in CSS pixels; (-1.0, -1.0) when the element is missing or the call failed.
struct ElementPoint {
    double x = -1.0;
    double y = -1.0;
};

using ImageBytes = std::vector<std::uint8_t>;

}  // namespace korvex::devtools
