#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvex::dataservice {

// A byte array with an explicit length, as opposed to a text.
using Bytes = std::vector<std::uint8_t>;

inline Bytes ToBytes(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// The bytes as they are, without any check or conversion.
inline std::string BytesAsString(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace korvex::dataservice
