#pragma once

#include "dataservice/Bytes.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace korvex::dataservice {

// Decodes `bytes` with one character set and encodes the result with another; any charset iconv
// knows is accepted. An empty `fromCharset` means "UTF-8", an empty `toCharset` means "GBK".
// Invalid input sequences become U+FFFD; a character the target cannot hold becomes U+FFFD when
// the target has it, else "?". With `skip`, that many leading bytes of the result are dropped
// (to step over a byte-order mark). Unknown charsets give empty bytes.
Bytes ConvertCharset(const Bytes& bytes, std::string_view fromCharset, std::string_view toCharset,
                     std::optional<std::size_t> skip = std::nullopt);

}  // namespace korvex::dataservice
