#pragma once

#include "json/jsondom/JsonValue.h"

#include <string>
#include <string_view>

namespace korvex::devtools {

// A response the program answers a held request with. `head` is the raw HTTP head: the status line
// ("HTTP/1.1 200 OK" in the request stage; the received code and its ReasonPhrase in the response
// stage, the phrase possibly empty), one "name: value" line per member of the answer's headers
// object, and the blank line. The browser's fulfil command is derived from the same fields.
struct SyntheticResponse {
    int statusCode = 200;
    std::string phrase;
    std::string head;
    std::string body;  // bytes
};

// `headers` is the answer's "xyt" object (may be absent); `body` the answer's "ztnr", decoded from
// base64 when `bodyIsBase64` (a text that is not base64 gives an empty body), else taken as its
// UTF-8 bytes.
SyntheticResponse MakeSyntheticResponse(bool requestStage, int receivedStatus, const json::JsonValue& headers,
                                        std::string_view body, bool bodyIsBase64);

}  // namespace korvex::devtools
