/*
 * Takes apart the texts DevTools works with: addresses, target lists and version replies.
 * ParseWebSocketUrl removes the scheme, picks the default port and leaves the rest to
 * ParseHostPortPath; both fill a local copy and hand it over only after the last check.
 * FetchBrowserVersion is the one function here that sends a request, and BrowserMajorVersionOf
 * reads a number from the browser text it returns.
 */
#include "devtools/page/DevToolsEndpoints.h"

#include "devtools/page/DevToolsHttp.h"
#include "json/jsondom/JsonDocument.h"

#include <charconv>

namespace korvex::devtools {

namespace {

bool ParsePort(std::string_view digits, std::uint16_t& port)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text must be digits: "9222x" stops early, and an empty text or "-1" gives an
    // error.
    if (error != std::errc() || end != digits.data() + digits.size() || value == 0 || value > 65535)
        return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

}  // namespace

bool ParseHostPortPath(std::string_view rest, std::uint16_t defaultPort, HostPortPath& address)
{
    HostPortPath parsed;
    parsed.port = defaultPort;
    const std::size_t slash = rest.find('/');
    const std::string_view authority = rest.substr(0, slash);
    parsed.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
    const std::size_t colon = authority.rfind(':');
    parsed.host = std::string(authority.substr(0, colon));
    // A colon with nothing after it is refused; the default port applies only when there is no
    // colon.
    if (colon != std::string_view::npos && !ParsePort(authority.substr(colon + 1), parsed.port))
        return false;
    if (parsed.host.empty())
        return false;
    // For a caller that passes a WebSocketAddress, this assigns just the HostPortPath part, so the
    // `secure` flag set before the call survives.
    address = std::move(parsed);
    return true;
}

bool ParseWebSocketUrl(std::string_view url, WebSocketAddress& address)
{
    constexpr std::string_view kSecure = "wss://";
    constexpr std::string_view kPlain = "ws://";
    WebSocketAddress parsed;
    std::uint16_t defaultPort = 80;
    if (url.substr(0, kSecure.size()) == kSecure) {
        parsed.secure = true;
        defaultPort = 443;
        url.remove_prefix(kSecure.size());
    } else if (url.substr(0, kPlain.size()) == kPlain) {
        url.remove_prefix(kPlain.size());
    } else {
        return false;
    }
    if (!ParseHostPortPath(url, defaultPort, parsed))
        return false;
    address = std::move(parsed);
    return true;
}

std::string TextAfter(std::string_view text, std::string_view marker)
{
    const std::size_t at = text.find(marker);
    return at == std::string_view::npos ? std::string() : std::string(text.substr(at + marker.size()));
}

std::string TextBetween(std::string_view text, std::string_view start, std::string_view end)
{
    const std::size_t at = text.find(start);
    if (at == std::string_view::npos)
        return {};
    const std::string_view rest = text.substr(at + start.size());
    return std::string(rest.substr(0, rest.find(end)));
}

bool ParseTargets(const std::string& body, json::JsonDocument& targets)
{
    return !body.empty() && targets.Parse(body) && targets.IsArray();
}

BrowserVersionInfo FetchBrowserVersion(const std::string& baseUrl, int transport)
{
    BrowserVersionInfo info;
    json::JsonDocument document;
    const std::string body = DevToolsHttpGet(baseUrl + "/json/version", transport);
    if (body.empty() || !document.Parse(body) || !document.IsObject())
        return info;
    info.browser = document.FindMember("Browser").GetString();
    const json::JsonValue protocol = document.FindMember("Protocol-Version");
    // The version is accepted as text or as a number; text that does not start with a number
    // leaves the field at its initial value.
    if (protocol.IsString()) {
        // Not strtod: the window toolkit may have set a locale with a decimal comma.
        const std::string text = protocol.GetString();
        std::from_chars(text.data(), text.data() + text.size(), info.protocolVersion);
    } else {
        info.protocolVersion = protocol.GetDouble();
    }
    info.userAgent = document.FindMember("User-Agent").GetString();
    info.v8Version = document.FindMember("V8-Version").GetString();
    info.webKitVersion = document.FindMember("WebKit-Version").GetString();
    info.webSocketDebuggerUrl = document.FindMember("webSocketDebuggerUrl").GetString();
    return info;
}

int BrowserMajorVersionOf(std::string_view browser)
{
    // "Chrome/156.0.8078.149" gives "156"; without a slash the text is empty and the conversion
    // fails, giving 0.
    const std::string major = TextBetween(browser, "/", ".");
    int value = 0;
    const auto [end, error] = std::from_chars(major.data(), major.data() + major.size(), value);
    // Partly numeric text such as "15x" also gives 0, which CacheBrowserMajorVersion does not
    // store.
    return error == std::errc() && end == major.data() + major.size() ? value : 0;
}

}  // namespace korvex::devtools
