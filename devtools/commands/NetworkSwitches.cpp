/*
 * Sends the network switches to the page, one command per call, and reports whether the browser's
 * reply was a success. FrameStoppedSince sends nothing: it searches the stop times kept for the
 * page's connection.
 */
#include "devtools/commands/NetworkSwitches.h"

#include "devtools/cdp/ConnectionLists.h"
#include "devtools/page/DevToolsPage.h"

namespace korvex::devtools {

bool EnableNetwork(DevToolsPage& page)
{
    return ReplySucceeded(page.RunLiteral(R"({"method":"Network.enable"})"));
}

bool DisableNetwork(DevToolsPage& page)
{
    return ReplySucceeded(page.RunLiteral(R"({"method":"Network.disable"})"));
}

bool SetCacheDisabled(DevToolsPage& page, bool disabled)
{
    PageCommand command("Network.setCacheDisabled");
    command.Params().Key("cacheDisabled");
    command.Params().Bool(disabled);
    return ReplySucceeded(page.RunCommand(command));
}

// Each call sends a complete list, so patterns from an earlier call must be passed again to stay
// blocked.
bool SetBlockedUrls(DevToolsPage& page, const std::vector<std::string>& patterns)
{
    PageCommand command("Network.setBlockedURLs");
    json::JsonWriter& w = command.Params();
    w.Key("urls");
    w.StartArray();
    for (const std::string& pattern : patterns)
        w.String(pattern);
    w.EndArray();
    return ReplySucceeded(page.RunCommand(command));
}

bool SetExtraHeaders(DevToolsPage& page, const std::vector<std::pair<std::string, std::string>>& headers)
{
    PageCommand command("Network.setExtraHTTPHeaders");
    json::JsonWriter& w = command.Params();
    w.Key("headers");
    w.StartObject();
    // The headers become members of one JSON object, so a name should occur only once in the list.
    for (const auto& [name, value] : headers) {
        w.Key(name);
        w.String(value);
    }
    w.EndObject();
    return ReplySucceeded(page.RunCommand(command));
}

bool FrameStoppedSince(const DevToolsPage& page, std::string_view frameKey, std::int64_t sinceMs)
{
    // The bound is inclusive: with sinceMs 1000, a stop at 1000 counts and one at 999 does not.
    // Take sinceMs before starting the load, or a quick stop can fall before it.
    for (const FrameStopTime& stop : FrameStopTimesOf(page.connectionKey))
        if (stop.frameKey == frameKey && stop.time >= sinceMs)
            return true;
    return false;
}

}  // namespace korvex::devtools
