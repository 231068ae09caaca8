#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvex::devtools {

// One frame of a page. Keys join an id and a CDP sessionId with "+-*/" (JoinKey of
// devtools/cdp/ConnectionLists.h); the session part is empty for frames reached through the page's
// own connection and names the child session for out-of-process frames.
struct FrameRecord {
    std::string frameKey;
    std::string mimeType;
    std::string name;
    std::string url;
    std::string parentKey;   // the parent's frameKey; empty for a top frame
    std::string contextKey;  // context id + "+-*/" + sessionId; empty until a context is known
};

using FrameList = std::vector<FrameRecord>;

// What Page.navigate answered. A navigation the browser refused outright (an invalid address, a
// blocked port, a host that cannot be reached) has answered set and errorText saying why.
struct NavigationReply {
    bool answered = false;  // the browser replied without an error object
    std::string loaderId;   // the loader of the document the navigation produces
    std::string errorText;  // "net::ERR_…" when the navigation failed at once
    std::string cause;      // why there was no reply, or the browser's error message
    bool timedOut = false;  // no reply in time: the navigation may still be under way (a slow page)
};

// The main frame's document as the page holds it now.
struct DocumentIdentity {
    std::string loaderId;
    std::string url;
};

// What Runtime.evaluate answered. Fields whose condition does not hold stay empty or 0.
struct EvaluationResult {
    std::string description;
    std::string type;  // "string", "number", "boolean", "undefined", "object", "function", ...
    std::string subtype;
    std::string className;
    std::string stringValue;   // when type is "string"
    std::int32_t intValue = 0;  // low 32 bits of the value, when type is "number"
    bool boolValue = false;     // when type is "boolean"
    double numberValue = 0.0;   // when type is "number"
    bool exceptionThrown = false;
};

// The answer of "/json/version". The browser sends "Protocol-Version" as a text ("1.3"); it is
// read as a number either way.
struct BrowserVersionInfo {
    std::string browser;
    double protocolVersion = 0.0;
    std::string userAgent;
    std::string v8Version;
    std::string webKitVersion;
    std::string webSocketDebuggerUrl;
};

}  // namespace korvex::devtools
