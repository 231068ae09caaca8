#pragma once

#include "json/jsondom/JsonDocument.h"
#include "json/scriptjson/ScriptJson.h"

#include <optional>
#include <string>
#include <string_view>

namespace korvex::engine {

// One answer of the data service, read two ways. Texts (descriptions, nicknames, comments) come
// from the script document as the lists have always shown them; ids, times, counts and the members
// that say how the answer is to be taken come from a second reading that keeps every number's
// digits as the answer wrote them, so that no id ever passes through a double. Members are named
// by JSON pointers ("/result/comments/3/cid"), the program's own.
class ServicePage {
public:
    // Reads `text`; false when it is no JSON. The answer was bounded by the request already.
    bool Load(std::string_view text);

    // The value as the lists show a text (ScriptJson's plain GetText); empty when missing.
    std::string Text(std::string_view pointer);
    // A string as it stands, or a number's digits exactly as the answer wrote them; empty for
    // anything else.
    std::string Exact(std::string_view pointer) const;
    // The kind of the value, in ScriptJson's codes.
    int Kind(std::string_view pointer);
    // A number the answer wrote as an integer; none for anything else.
    std::optional<long long> Integer(std::string_view pointer);
    // The length of the array there; 0 for anything else.
    long long Count(std::string_view pointer) const;
    bool IsObject(std::string_view pointer) const;

    // "result"."has_more": false for 0 or false, true for any other value; none when missing.
    std::optional<bool> HasMore() const;

    // Why the answer is no success, for the user: a "status_code" that is not 0, or no "result"
    // object. Quotes the service's own message; none for a success.
    std::optional<std::string> Refusal() const;
    // Whether that refusal is the service refusing the token (code 401 or 403).
    bool TokenRefused() const;

private:
    std::string ScriptPath(std::string_view pointer) const;
    std::string Code() const;

    json::ScriptJson script_;
    json::JsonDocument exact_;
};

// The service's own message in an answer body ("msg", "message", "status_msg", "error_msg",
// "error" or "description" at the top), without control characters and cut to 100 characters;
// empty when the body is no JSON object or has none.
std::string ServiceWords(std::string_view body);

}  // namespace korvex::engine
