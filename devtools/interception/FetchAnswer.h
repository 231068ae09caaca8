#pragma once

#include "devtools/interception/PausedRequest.h"

#include <string>
#include <string_view>

namespace korvex::devtools {

// The command that lets a held request go on: a Fetch method and its "params" object text.
struct FetchAnswer {
    std::string method;
    std::string params;
};

// Turns the handler's answer into the command for the browser:
//  - "mnqqsb": true → "Fetch.failRequest" with errorReason "Aborted", whatever else it holds;
//  - "xyt" or "ztnr" differing from what was received → "Fetch.fulfillRequest" with the synthetic
//    response (status, phrase, the headers as an array, the body in base64);
//  - otherwise "Fetch.continueRequest", in the request stage with "url", "headers" (as an array)
//    and "postData" (in base64) where the answer changed them.
// An answer that is not a JSON object changes nothing.
FetchAnswer BuildFetchAnswer(const PausedRequest& request, std::string_view answer);

// Lets the request go on unchanged.
FetchAnswer ContinueUnchanged(const PausedRequest& request);

// The command text ({"method":…,"sessionId":…,"params":…}, the session only when there is one),
// ready for Call to add its id.
std::string FetchCommandText(const FetchAnswer& answer, std::string_view sessionId);

}  // namespace korvex::devtools
