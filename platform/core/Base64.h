#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvex::platform {

// Standard base64 (RFC 4648 alphabet, "=" padding, no line breaks).
std::string Base64Encode(std::span<const std::uint8_t> bytes);
std::string Base64Encode(std::string_view bytes);

// The bytes of a base64 text; blanks and line breaks between the characters are skipped. Nothing
// for a character outside the alphabet, a character after the padding, or bits left over.
std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text);

}  // namespace korvex::platform
