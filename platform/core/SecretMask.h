#pragma once

#include <span>
#include <string>
#include <string_view>

namespace korvex::platform {

// What a masked value is replaced by.
inline constexpr std::string_view kMaskedValue = "***";

// `text` with every secret it may carry replaced by kMaskedValue, for the log and the protocol trace:
// - the values of JSON members named APP-TOKEN, Cookie or Set-Cookie (names compare case-insensitively),
//   also when the value is an array or an object;
// - the "value" member of cookie objects (the objects of a "cookies" array, or the object of a
//   "cookie" member) and the plain strings of a "cookies" array;
// - the rest of a header line "APP-TOKEN:", "Cookie:" or "Set-Cookie:" in a header block, whether
//   the block is the text itself or a JSON string in it (lines end at CR, LF or their \r, \n escapes);
// - every occurrence of each non-empty text in `secrets` (the configured APP-TOKEN).
// The text need not be valid JSON; one pass without recursion, memory linear in the text.
std::string MaskSecrets(std::string_view text, std::span<const std::string> secrets = {});

}  // namespace korvex::platform
