#pragma once

#include <cstdint>
#include <string>

namespace korvex::platform {

// The Host header value "host:port"; an IPv6 literal gets its brackets. The browser checks that
// Host names an IP address or localhost, with the port.
inline std::string HostHeader(const std::string& host, std::uint16_t port)
{
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

}  // namespace korvex::platform
