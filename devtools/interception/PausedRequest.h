#pragma once

#include "json/jsondom/JsonDocument.h"

#include <string>

namespace korvex::devtools {

// A request the browser holds ("Fetch.requestPaused"), as the interception handler is shown it.
struct PausedRequest {
    std::string requestId;  // Fetch's id of the held request (what answers name)
    std::string networkId;  // the Network domain's id of the same request
    std::string url;
    std::string method;
    std::string resourceType;
    std::string requestHeaders;  // JSON object text
    // The response stage: the browser has the response's head and waits before handing it on.
    bool responseStage = false;
    int statusCode = 0;
    std::string responseHeaders;  // JSON object text; repeated headers joined with "\n"
    bool hasPostData = false;
    std::string postData;
    std::string body;  // the response body as fetched (response stage)
    bool bodyIsBase64 = false;
};

// Reads the held request from a parsed "Fetch.requestPaused" event. The POST body is taken from
// "postData" or else from "postDataEntries"; the response body is fetched separately.
PausedRequest ReadPausedRequest(const json::JsonDocument& event);

// The object the handler gets (members in this order): "qqt" the request headers, "qqlx" the
// method, "wjlx" the resource type, then "xyt" the response headers (response stage), "postData"
// (POST only), "ztnr" the response body and "isbase64" (response stage).
std::string InterceptionInfo(const PausedRequest& request);

}  // namespace korvex::devtools
