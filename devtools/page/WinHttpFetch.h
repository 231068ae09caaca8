#pragma once

#include <optional>
#include <string>

namespace korvex::devtools {

// Settings of one WinHttpFetch request; everything left empty takes the stated default.
struct WinHttpFetchOptions {
    std::string method;  // upper-cased; empty means "GET"
    std::string body;    // sent when bodyBytes is not given
    std::string cookie;  // sent as the "Cookie" header when non-empty
    // Request header lines ("Name: value"), separated by line breaks. Not given: Referer (the URL),
    // Accept, Accept-Language, User-Agent and Content-Type of a plain form request.
    std::optional<std::string> headers;
    bool noRedirect = false;  // redirects are followed unless this is set
    // Every time-out of the request (resolve, connect, send, receive) in seconds; 0 or below means
    // 5; -1 keeps the stack's own (60 s to connect, 30 s without data).
    int timeoutSeconds = 0;
    std::string proxy;  // "host:port"; empty = none, whatever proxy variables the environment holds
    std::string proxyUser;
    std::string proxyPassword;
    std::optional<std::string> bodyBytes;  // sent instead of `body` when given
};

// One HTTP request; returns the response body bytes whatever the status code, and empty bytes when
// no answer came (refused, timed out, the calling worker was told to stop). HTTPS certificates are
// verified. Header lines that would break the request (line breaks inside a line) are not sent.
std::string WinHttpFetch(const std::string& url, const WinHttpFetchOptions& options = {});

}  // namespace korvex::devtools
