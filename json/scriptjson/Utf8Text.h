#pragma once

#include "platform/core/Utf8Text.h"

#include <string>
#include <string_view>

namespace korvex::json {

// The engine keeps characters beyond U+FFFF that arrive as \u escapes as two separately encoded
// surrogates (CESU-8), and nothing stops a broken byte sequence from reaching it. Every text that
// crosses the engine boundary goes through this: surrogate pairs become one 4-byte sequence, and
// every byte that is not part of a valid UTF-8 sequence (lone surrogates included) becomes U+FFFD.
std::string ToValidUtf8(std::string_view text);

// Whether ToValidUtf8 would hand `text` back unchanged.
bool IsCleanUtf8(std::string_view text);

// `text` itself when it is clean, else ToValidUtf8 of it kept in `storage`: no copy for the
// common case.
std::string_view Repaired(std::string_view text, std::string& storage);

using platform::JsStringLiteral;

// Replaces every occurrence of `from` in `text` by `to`.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

}  // namespace korvex::json
