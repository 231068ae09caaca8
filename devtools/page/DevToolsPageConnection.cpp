#include "devtools/cdp/Automation.h"
#include "devtools/page/DevToolsEndpoints.h"
#include "devtools/page/DevToolsHttp.h"
#include "devtools/page/DevToolsPage.h"

#include <array>

namespace korvex::devtools {

namespace {

constexpr std::string_view kPagePathMarker = "/devtools/page/";

// The domains the page relies on, enabled once per new connection, in this order.
constexpr std::array<std::string_view, 2> kEnableFirst = {
    R"({"method":"Page.enable"})",
    R"({"method":"Runtime.enable"})",
};
constexpr std::array<std::string_view, 2> kEnableDebugger = {
    R"({"method":"Debugger.enable"})",
    R"({"method":"Debugger.setBreakpointsActive","params":{"active":false}})",
};
constexpr std::array<std::string_view, 3> kEnableTargets = {
    R"({"method":"Target.setAutoAttach","params":{"autoAttach":true,"waitForDebuggerOnStart":true,"flatten":true}})",
    R"({"method":"Target.setDiscoverTargets","params":{"discover":true}})",
    R"({"method":"Target.setRemoteLocations","params":{"locations":[{"host":"localhost","port":9229}]}})",
};

template <std::size_t N>
bool SendAll(const std::array<std::string_view, N>& commands, ConnectionId connectionId, ConnectionKey connectionKey)
{
    for (std::string_view command : commands)
        if (Call(connectionId, command, connectionKey).code != kCallReplied)
            return false;
    return true;
}

}  // namespace

void DevToolsPage::AttachByWebSocketUrl(const std::string& address)
{
    untouched = true;
    webSocketUrl = address;
    // A new target: whatever connection the object had belongs to the old one.
    connectionId = 0;
    connectionKey = 0;
    targetId = TextAfter(address, "tools/page/");
    const std::string host = TextBetween(address, "ws://", "/devtool");
    listUrl = host.empty() ? std::string() : "http://" + host + "/json/list";
    hostPort = TextBetween(address, "ws://", "/de");
}

bool DevToolsPage::AttachByPort(int port, const std::string& id)
{
    untouched = true;
    const std::string portText = std::to_string(port);
    webSocketUrl = "ws://127.0.0.1:" + portText + std::string(kPagePathMarker) + id;
    targetId = id;
    listUrl = "http://127.0.0.1:" + portText + "/json/list";
    hostPort = "127.0.0.1:" + portText;
    connectionKey = 0;
    connectionId = 0;
    return IsTargetListed() && port > 0 && !id.empty();
}

bool DevToolsPage::IsTargetListed() const
{
    if (webSocketUrl.empty() || listUrl.empty())
        return false;
    const std::string body = DevToolsHttpGet(listUrl);
    return !body.empty() && body.find(webSocketUrl) != std::string::npos;
}

void DevToolsPage::CacheBrowserMajorVersion() const
{
    if (BrowserMajorVersion() != 0 || hostPort.empty())
        return;
    const int major = BrowserMajorVersionOf(FetchBrowserVersion("http://" + hostPort).browser);
    if (major > 0)
        SetBrowserMajorVersion(major);
}

bool DevToolsPage::EnsureConnected()
{
    if (!IsAutomationReady())
        return false;
    WebSocketAddress address;
    // The networking layer speaks plain WebSocket only; a local browser never offers anything else.
    if (!ParseWebSocketUrl(webSocketUrl, address) || address.secure)
        return false;
    // A connection closed through another object of the target is no longer registered, even
    // while the network still reports it open for a moment.
    if (connectionId >= 1 && IsConnectionAlive(connectionId) &&
        FindConnection(address.path).connectionId == connectionId)
        return true;
    if (!IsTargetListed())
        return false;

    // Another object of the same target may have opened the connection already: share it.
    const ConnectionRef shared = FindConnection(address.path);
    if (shared.connectionId > 0 && IsConnectionAlive(shared.connectionId)) {
        connectionId = shared.connectionId;
        connectionKey = shared.connectionKey;
        return true;
    }

    CacheBrowserMajorVersion();
    const ConnectionId opened = OpenConnection(address.host, address.port, address.path, webSocketUrl);
    if (opened == 0) {
        connectionId = 0;
        connectionKey = 0;
        return false;
    }
    connectionId = opened;
    connectionKey = opened;
    // A command left without reply ends the sequence; the connection stays open and the next call
    // finds it alive without enabling again.
    return SendAll(kEnableFirst, connectionId, connectionKey) &&
           (DebuggerOff() || SendAll(kEnableDebugger, connectionId, connectionKey)) &&
           SendAll(kEnableTargets, connectionId, connectionKey);
}

void DevToolsPage::Disconnect()
{
    connectionId = 0;
    connectionKey = 0;
    targetId.clear();
    if (!webSocketUrl.empty())
        CloseConnection(std::string(kPagePathMarker) + TextAfter(webSocketUrl, kPagePathMarker));
}

CallResult DevToolsPage::RunCommand(PageCommand& command)
{
    if (!EnsureConnected())
        return {};
    return command.Call(connectionId, connectionKey);
}

bool DevToolsPage::PostCommand(PageCommand& command)
{
    return EnsureConnected() && command.Send(connectionId);
}

CallResult DevToolsPage::RunLiteral(std::string_view literalJson)
{
    if (!EnsureConnected())
        return {};
    return Call(connectionId, literalJson, connectionKey);
}

}  // namespace korvex::devtools
