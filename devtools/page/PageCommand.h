#pragma once

#include "devtools/cdp/CdpConnection.h"
#include "json/jsondom/JsonDocument.h"
#include "json/jsondom/JsonStringBuffer.h"
#include "json/jsondom/JsonWriter.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace korvex::devtools {

// One CDP command written with the JSON writer: "method", then "params" when the caller writes
// any, then "sessionId" when one is set; the outer object stays open for Call to add the id.
class PageCommand {
public:
    explicit PageCommand(std::string_view method);

    // The writer inside "params" (opened on first use): write Key/value pairs into it.
    json::JsonWriter& Params();
    // Addresses the command to a child session; empty means the page's own session.
    void SetSessionId(std::string_view sessionId) { sessionId_ = sessionId; }

    CallResult Call(ConnectionId connectionId, ConnectionKey connectionKey);
    // Queues the command without waiting for its reply; true when queued.
    bool Send(ConnectionId connectionId);

private:
    void Finish();

    json::JsonStringBuffer buffer_;
    json::JsonWriter writer_;
    std::string sessionId_;
    bool paramsOpen_ = false;
};

// A reply that arrived and is not an error answer of the browser.
bool ReplySucceeded(const CallResult& result);
// Parses a successful reply; false (and `document` left empty) for anything else.
bool ParseReply(const CallResult& result, json::JsonDocument& document);

// Readers by JSON pointer; a pointer that matches nothing reads as empty text, 0 or false.
std::string TextAt(const json::JsonDocument& document, std::string_view pointer);
std::int64_t Int64At(const json::JsonDocument& document, std::string_view pointer);
double DoubleAt(const json::JsonDocument& document, std::string_view pointer);
bool BoolAt(const json::JsonDocument& document, std::string_view pointer);

}  // namespace korvex::devtools
