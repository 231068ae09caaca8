#pragma once

#include "dataservice/Bytes.h"

#include <optional>
#include <string>

namespace korvex::dataservice {

// The parameters of one request, in their fixed order. Outputs are written only through the
// pointers that are given.
struct HttpRequestArgs {
    // Absolute URL beginning "http://" or "https://"; without scheme it is taken as http.
    std::string url{};
    // 0 GET, 1 POST, 2 HEAD, 3 PUT, 4 OPTIONS, 5 DELETE, 6 TRACE, 7 CONNECT; other codes are GET.
    int method = 0;
    // Request body as text, used only when `postBytes` is empty.
    std::string postText{};
    // Cookies to send. Supplied at all (even empty), they are merged into `cookiesOut`.
    std::optional<std::string> cookiesIn{};
    // Receives the cookies set by the final response.
    std::string* cookiesOut = nullptr;
    // The caller's header lines ("Name: value"), separated by CR LF.
    std::string extraHeaders{};
    // Receives the raw header text of the final response: status line first, CR LF between lines.
    std::string* headersOut = nullptr;
    bool noRedirect = false;
    // Request body as bytes. For every verb but GET an empty one is first set to the bytes of
    // `postText`, and the caller sees that.
    Bytes* postBytes = nullptr;
    // Proxy address (host:port); empty for a direct connection.
    std::string proxy{};
    bool mergeCookies = true;
    // Add the default header lines the caller's lines lack.
    bool completeHeaders = true;
    // Capitalise the caller's header names first.
    bool normaliseHeaderNames = true;
    // `proxy` is a SOCKS proxy.
    bool socksProxy = false;
};

// Performs one HTTP/1.1 request on the calling thread and returns the response body, whatever the
// status. The header block goes out exactly as built (the stack adds only Host and, with a body,
// Content-Length). Nothing comes from a cache and the stack keeps no cookies of its own.
// Certificates are verified. The request ends early, with whatever arrived, when the calling
// worker is asked to stop. Empty bytes, outputs untouched, when the request cannot be set up.
Bytes HttpRequest(const HttpRequestArgs& args);

}  // namespace korvex::dataservice
