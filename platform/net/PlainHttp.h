#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvex::platform {

struct PlainHttpResult {
    int status = 0;  // HTTP status; 0 when no answer was had
    std::string body;
};

// One synchronous HTTP/1.1 request without body to host:port (plain HTTP, Host "host:port",
// the answer read by its length). Gives up after `timeoutMs`, and at once when the calling worker
// is asked to stop.
// `method` is "GET" or "PUT" (the DevTools endpoint /json/new wants PUT).
PlainHttpResult PlainHttpRequest(std::string_view method, std::string_view host, std::uint16_t port,
                                 std::string_view path, int timeoutMs = 10000);

inline PlainHttpResult PlainHttpGet(std::string_view host, std::uint16_t port, std::string_view path,
                                    int timeoutMs = 10000) {
    return PlainHttpRequest("GET", host, port, path, timeoutMs);
}

}  // namespace korvex::platform
