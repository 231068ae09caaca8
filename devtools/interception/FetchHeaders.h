#pragma once

#include "json/jsondom/JsonValue.h"
#include "json/jsondom/JsonWriter.h"

#include <string>

namespace korvex::devtools {

// The browser's Fetch domain lists headers as an array of {name, value}; handlers see them as one
// object, as the browser's older interception did. A header that comes more than once (two
// Set-Cookie) is one member whose values are joined with "\n"; names are matched without regard to
// case and keep the spelling they first came with.
std::string HeaderArrayToObject(const json::JsonValue& headers);

// Writes a header object back as the array the browser takes: one {name, value} per line of each
// value, so that joined headers go out separately again. A value that is not a string is written
// as its JSON text.
void WriteHeaderArray(json::JsonWriter& writer, const json::JsonValue& headers);

}  // namespace korvex::devtools
