/*
 * Reads the hooked sockets by evaluating a script in the page that returns JSON text and parsing
 * that text here. The list and the single lookup use different scripts but share SocketAt for the
 * common fields, and each sets the id itself.
 */
#include "devtools/websockethook/WebSocketList.h"

#include "devtools/websockethook/HookScripts.h"
#include "json/jsondom/JsonDocument.h"

namespace korvex::devtools {

namespace {

constexpr std::string_view kListBody =
    "return JSON.stringify({zu: Tamrik_WS_SZ.map(function (ws) {\n"
    "  return {'Tamrik_WS_ID': ws.Tamrik_WS_ID, 'binaryType': ws.binaryType, 'readyState': ws.readyState, 'url': ws.url};\n"
    "})});";

// The prefix is the JSON pointer of the socket's object: "/zu/2" reads "/zu/2/url", and an empty
// prefix reads "/url" from the top-level object. The id stays 0 for the caller to fill.
HookedSocket SocketAt(const json::JsonDocument& document, const std::string& prefix)
{
    HookedSocket socket;
    socket.binaryType = document.GetValueByPointer(prefix + "/binaryType").GetString();
    socket.readyState = static_cast<int>(document.GetValueByPointer(prefix + "/readyState").GetInt64());
    socket.url = document.GetValueByPointer(prefix + "/url").GetString();
    return socket;
}

}  // namespace

int ListWebSockets(DevToolsPage& page, std::vector<HookedSocket>& sockets, std::string_view contextKey)
{
    // Cleared before the page is asked, so a failed read leaves an empty list and not the previous
    // one.
    sockets.clear();
    json::JsonDocument document;
    if (!document.Parse(EvaluatesToText(page, HookedFunction("Tamrik_WS_SZ", kListBody), contextKey)))
        return 0;
    const std::size_t count = document.GetValueByPointer("/zu").GetSize();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string prefix = "/zu/" + std::to_string(i);
        const std::int64_t id = document.GetValueByPointer(prefix + "/Tamrik_WS_ID").GetInt64();
        // The hook numbers from 1, so an entry with a lower id is skipped and not counted.
        if (id <= 0)
            continue;
        HookedSocket socket = SocketAt(document, prefix);
        socket.id = id;
        sockets.push_back(std::move(socket));
    }
    return static_cast<int>(sockets.size());
}

bool GetWebSocketInfo(DevToolsPage& page, std::int64_t id, HookedSocket& socket, std::string_view contextKey)
{
    const std::string body = "var id_asdg55 = " + std::to_string(id) +
                             ";\n"
                             "for (var i = 0; i < Tamrik_WS_SZ.length; i++) {\n"
                             "  var ws = Tamrik_WS_SZ[i];\n"
                             "  if (ws.Tamrik_WS_ID === id_asdg55)\n"
                             "    return JSON.stringify({binaryType: ws.binaryType, readyState: ws.readyState, url: ws.url});\n"
                             "}\n"
                             "return JSON.stringify({});";
    json::JsonDocument document;
    // An unknown id comes back as {}, which parses well, so the presence of readyState tells
    // whether a socket was found; its value cannot, as 0 means connecting. On failure the caller's
    // socket is left unchanged.
    if (!document.Parse(EvaluatesToText(page, HookedFunction("Tamrik_WS_SZ", body), contextKey)) ||
        !document.IsObject() || !document.HasMember("readyState"))
        return false;
    socket = SocketAt(document, "");
    socket.id = id;
    return true;
}

}  // namespace korvex::devtools
