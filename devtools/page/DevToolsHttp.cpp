#include "devtools/page/DevToolsHttp.h"

#include "platform/core/Utf8Text.h"
#include "devtools/page/WinHttpFetch.h"
#include "platform/net/PlainHttp.h"

#include <charconv>

namespace korvex::devtools {

namespace {

constexpr int kPlainHttpTimeoutMs = 10000;

struct HttpAddress {
    std::string host;
    std::uint16_t port = 80;
    std::string path;
};

// "http://host[:port][/path]"; false for any other scheme or a bad port.
bool ParseHttpUrl(std::string_view url, HttpAddress& address)
{
    constexpr std::string_view kScheme = "http://";
    if (url.substr(0, kScheme.size()) != kScheme)
        return false;
    url.remove_prefix(kScheme.size());
    const std::size_t slash = url.find('/');
    const std::string_view authority = url.substr(0, slash);
    address.path = slash == std::string_view::npos ? "/" : std::string(url.substr(slash));
    const std::size_t colon = authority.rfind(':');
    address.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) {
        const std::string_view digits = authority.substr(colon + 1);
        unsigned port = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
        if (error != std::errc() || end != digits.data() + digits.size() || port == 0 || port > 65535)
            return false;
        address.port = static_cast<std::uint16_t>(port);
    }
    return !address.host.empty();
}

std::string Request(std::string_view method, const std::string& url, int transport)
{
    if (transport == kTransportPlainHttp) {
        HttpAddress address;
        if (!ParseHttpUrl(url, address))
            return {};
        platform::PlainHttpResult result =
            platform::PlainHttpRequest(method, address.host, address.port, address.path, kPlainHttpTimeoutMs);
        return result.status == 200 ? platform::ValidUtf8(result.body) : std::string();
    }
    WinHttpFetchOptions options;
    options.method = std::string(method);
    return platform::ValidUtf8(WinHttpFetch(url, options));
}

}  // namespace

std::string DevToolsHttpGet(const std::string& url, int transport)
{
    return Request("GET", url, transport);
}

std::string DevToolsHttpPut(const std::string& url, int transport)
{
    return Request("PUT", url, transport);
}

}  // namespace korvex::devtools
