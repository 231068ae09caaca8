#pragma once

#include "dataservice/Bytes.h"
#include "platform/core/Base64.h"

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

using platform::Base64Encode;

}  // namespace korvex::dataservice
