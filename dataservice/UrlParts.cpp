#include "dataservice/UrlParts.h"

#include "dataservice/TextOps.h"

#include <charconv>

namespace korvex::dataservice {

namespace {

constexpr std::string_view kHttp = "http://";
constexpr std::string_view kHttps = "https://";

// The authority: host with port, lower-cased; empty when there is none.
std::string Authority(std::string_view url)
{
    std::string v = text::AsciiLower(url);
    if (!v.ends_with('/'))
        v += '/';
    std::string_view marker = kHttps;
    if (!v.starts_with(kHttps)) {
        if (v.find(kHttp) == std::string::npos)
            v.insert(0, kHttp);
        marker = kHttp;
    }
    const std::size_t start = v.find(marker);
    if (start == std::string::npos)
        return {};
    const std::size_t from = start + marker.size();
    const std::size_t end = v.find('/', from);
    if (end == std::string::npos)
        return {};
    return v.substr(from, end - from);
}

// Where the port separator of an authority is: after the closing bracket of an IPv6 literal,
// otherwise the first ":".
std::size_t PortColon(std::string_view authority)
{
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return std::string_view::npos;
        return authority.find(':', close);
    }
    return authority.find(':');
}

}  // namespace

std::string UrlHost(std::string_view url)
{
    std::string authority = Authority(url);
    const std::size_t colon = PortColon(authority);
    if (colon != std::string::npos)
        authority.resize(colon);
    return authority;
}

int UrlPort(std::string_view url)
{
    const std::string authority = Authority(url);
    if (PortColon(authority) == std::string::npos)
        return text::AsciiLower(url).starts_with("https") ? 443 : 80;
    const std::string_view digits = std::string_view(authority).substr(authority.rfind(':') + 1);
    int port = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), port);
    return port;
}

std::string UrlPath(std::string_view url)
{
    // The host is looked for after the scheme, so that a host such as "h" or "tp" is not found
    // inside the scheme itself.
    const std::size_t scheme = url.find("://");
    const std::size_t searchFrom = scheme == std::string_view::npos ? 0 : scheme + 3;
    const std::size_t host = text::FindNoCase(url, UrlHost(url), searchFrom);
    const std::size_t slash = url.find('/', host == std::string_view::npos ? url.size() : host);
    if (slash == std::string_view::npos)
        return "/";
    return std::string(url.substr(slash));
}

}  // namespace korvex::dataservice
