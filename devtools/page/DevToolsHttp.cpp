#include "devtools/page/DevToolsHttp.h"

#include "devtools/page/DevToolsEndpoints.h"
#include "devtools/page/WinHttpFetch.h"
#include "platform/core/Utf8Text.h"
#include "platform/net/PlainHttp.h"

namespace korvex::devtools {

namespace {

constexpr int kPlainHttpTimeoutMs = 10000;

// "http://host[:port][/path]"; false for any other scheme or a bad port.
bool ParseHttpUrl(std::string_view url, HostPortPath& address)
{
    constexpr std::string_view kScheme = "http://";
    return url.substr(0, kScheme.size()) == kScheme && ParseHostPortPath(url.substr(kScheme.size()), 80, address);
}

std::string Request(std::string_view method, const std::string& url, int transport)
{
    if (transport == kTransportPlainHttp) {
        HostPortPath address;
        if (!ParseHttpUrl(url, address))
            return {};
        platform::PlainHttpResult result =
            platform::PlainHttpRequest(method, address.host, address.port, address.path, kPlainHttpTimeoutMs);
        return result.status == 200 ? platform::ValidUtf8(result.body) : std::string();
    }
    WinHttpFetchOptions options;
    options.method = std::string(method);
    // The browser's endpoint needs none of the general request's browser-like header lines (an
    // old MSIE user agent among them): libcurl's own minimum goes.
    options.headers = std::string();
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
