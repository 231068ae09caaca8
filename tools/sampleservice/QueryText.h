#pragma once

#include <map>
#include <string>
#include <string_view>

namespace korvex::sampleservice {

// Query parameters as they arrived, parsed from the raw request target. A "+" stays a "+": the
// data service's clients put base64 text into the query unescaped, so "+" is never a blank here.
std::map<std::string, std::string> ParseQuery(std::string_view target);

// Decodes %XX escapes; a malformed escape stays as it is.
std::string PercentDecode(std::string_view text);

// Decodes standard base64; padding is optional. Returns false for text that is not base64.
bool Base64Decode(std::string_view text, std::string& bytes);

// The keyword parameter is base64 of the URL-encoded UTF-8 keyword. Text that is not base64 is
// taken as the keyword itself, so a hand-written request still gets an answer.
std::string DecodeKeyword(std::string_view parameter);

}  // namespace korvex::sampleservice
