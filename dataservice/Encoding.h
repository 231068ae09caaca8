#pragma once

#include "dataservice/Bytes.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korvex::dataservice {

// Percent-encodes a text byte by byte. The bytes are the text's own (UTF-8) bytes, or with
// `asUtf8` its validated UTF-8 form. NUL bytes are skipped, a space becomes "+", and with
// `keepUnreserved` the bytes ' ( ) * - . _ 0-9 A-Z a-z stay as they are; every other byte becomes
// "%" and two upper-case hexadecimal digits.
std::string UrlEncode(std::string_view text, bool keepUnreserved, bool asUtf8);

// Standard base64 (RFC 4648: A-Z a-z 0-9 + /) with "=" padding and no line breaks.
std::string Base64Encode(std::span<const std::uint8_t> bytes);

}  // namespace korvex::dataservice
