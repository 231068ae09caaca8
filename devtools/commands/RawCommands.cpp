/*
 * Caller-written JSON is parsed and checked before EnsureConnected runs, so refused text never
 * touches the connection. The parsed document, not the text, is what Call or Send receives.
 */
#include "devtools/commands/RawCommands.h"

#include "devtools/page/DevToolsPage.h"
#include "json/jsondom/JsonDocument.h"

namespace korvex::devtools {

namespace {

bool ParseCommand(std::string_view text, json::JsonDocument& command)
{
    return command.Parse(text) && command.IsObject() && command.FindMember("method").IsString();
}

}  // namespace

std::string SendRawCommand(DevToolsPage& page, std::string_view commandJson)
{
    json::JsonDocument command;
    if (!ParseCommand(commandJson, command) || !page.EnsureConnected())
        return {};
    // The code tells only whether a reply came, so callers must look inside the text for an error.
    const CallResult result = Call(page.connectionId, command, page.connectionKey);
    return result.code == kCallReplied ? result.reply : std::string();
}

bool PostRawCommand(DevToolsPage& page, std::string_view commandJson)
{
    json::JsonDocument command;
    return ParseCommand(commandJson, command) && page.EnsureConnected() && Send(page.connectionId, command);
}

}  // namespace korvex::devtools
