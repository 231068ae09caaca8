#pragma once

#include <string>
#include <string_view>

namespace korvex::devtools {

// Transports of the DevTools HTTP requests. Neither goes through a proxy, whatever proxy variables the
// environment holds.
inline constexpr int kTransportFetch = 0;      // WinHttpFetch over libcurl; used by every page operation
inline constexpr int kTransportPlainHttp = 1;  // the networking layer's HTTP client; the body only on 200

// The body of an HTTP GET as valid UTF-8 text (invalid sequences become U+FFFD); empty on any failure.
std::string DevToolsHttpGet(const std::string& url, int transport = kTransportFetch);
// The same with PUT, which the browser demands for "/json/new".
std::string DevToolsHttpPut(const std::string& url, int transport = kTransportFetch);

}  // namespace korvex::devtools
