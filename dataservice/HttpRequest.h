#pragma once

#include "dataservice/Bytes.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace korvex::dataservice {

// Why a request gave no usable answer. The status of an answer that did come is not judged here.
enum class HttpFailure {
    None,
    Setup,            // the request could not be set up (bad URL, out of memory)
    Transport,        // no connection, a broken transfer, too many redirects
    TimedOut,         // no connection in time, or no data for the idle time-out
    RedirectRefused,  // a redirect to another scheme, host or port, with sameOriginRedirectsOnly
    Stopped,          // the calling worker was asked to stop
};

struct HttpOutcome {
    HttpFailure failure = HttpFailure::None;
    long status = 0;      // the status of the last response received; 0 when none came
    std::string message;  // what failed, for the log; empty on success
};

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
    // Receives how the request ended.
    HttpOutcome* outcome = nullptr;
    // A transfer that receives nothing for this long has failed; a server that accepts and never
    // answers must not hold the caller for ever.
    std::chrono::milliseconds idleTimeout{60'000};
    // Follow a redirect only to the same scheme, host and port: for header blocks that carry a
    // secret meant for one host. A redirect elsewhere ends the request with RedirectRefused.
    bool sameOriginRedirectsOnly = false;
    // Called on the calling thread about once a second while the request runs, with how long no
    // data has come: a caller can tell its user that it is still waiting.
    std::function<void(std::chrono::milliseconds silent)> whileWaiting{};
};

// Performs one HTTP/1.1 request on the calling thread and returns the response body, whatever the
// status. The header block goes out exactly as built (the stack adds only Host and, with a body,
// Content-Length). Nothing comes from a cache and the stack keeps no cookies of its own.
// Certificates are verified. The request ends early, with whatever arrived, when the calling
// worker is asked to stop or when no data has come for `idleTimeout`. Empty bytes, outputs
// untouched, when the request cannot be set up. `outcome` says which of these happened.
Bytes HttpRequest(const HttpRequestArgs& args);

}  // namespace korvex::dataservice
