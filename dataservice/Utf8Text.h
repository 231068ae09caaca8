#pragma once

#include "dataservice/Bytes.h"
#include "platform/core/Utf8Text.h"

#include <string>
#include <string_view>

// The program's texts are UTF-8. Turning outside bytes into a text is therefore a validation:
// every invalid byte sequence becomes U+FFFD and everything UTF-8 can hold survives.
namespace korvex::dataservice {

using platform::ValidUtf8;

// Text to UTF-8 bytes: the text's own bytes, validated; no terminator. An empty text gives empty bytes.
Bytes TextToUtf8(std::string_view text);

// UTF-8 bytes to a text: the bytes up to the first NUL byte, validated.
std::string Utf8ToText(const Bytes& bytes);

// Bytes from outside that may be UTF-8 or GBK (a file the user hands the program, a search
// answer): UTF-8 when they are valid UTF-8, with a byte-order mark at the start dropped; GBK
// otherwise, so that text from a GBK source is read rather than turned into U+FFFD.
std::string Utf8OrGbkToText(std::string_view bytes);

}  // namespace korvex::dataservice
