/*
 * Recognises an error reply from its first bytes and extracts the browser's message from it.
 */
#include "devtools/cdp/ReplyError.h"

#include "devtools/cdp/MessageHead.h"
#include "json/jsondom/JsonDocument.h"

namespace korvex::devtools {

CdpError BrowserErrorOf(std::string_view reply)
{
    // The browser writes the id first, then "result" or "error".
    const std::string_view head = reply.substr(0, kMessageHeadBytes);
    const std::size_t comma = head.find(',');
    // In {"id":7,"error":{...}} the text after the first comma must start with the key itself;
    // rfind with position 0 tests only that one place.
    if (comma == std::string_view::npos || head.substr(comma + 1).rfind("\"error\":", 0) != 0)
        return {};
    json::JsonDocument document;
    if (!document.Parse(reply))
        return {CdpFailure::BrowserError, "unreadable error reply"};
    std::string message = document.GetValueByPointer("/error/message").GetString();
    return {CdpFailure::BrowserError, message.empty() ? std::string("no message") : std::move(message)};
}

}  // namespace korvex::devtools
