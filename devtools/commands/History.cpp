/*
 * Reads the tab's history into a list and jumps to one of its entries; both operations wait for
 * the browser's reply.
 */
#include "devtools/commands/History.h"

#include "devtools/page/DevToolsPage.h"

namespace korvex::devtools {

int GetNavigationHistory(DevToolsPage& page, std::vector<HistoryEntry>& entries)
{
    // Cleared before the command, so a failure leaves the caller an empty list and no entries from
    // an earlier call.
    entries.clear();
    PageCommand command("Page.getNavigationHistory");
    json::JsonDocument reply;
    if (!ParseReply(page.RunCommand(command), reply))
        return -1;
    const json::JsonValue list = reply.GetValueByPointer("/result/entries");
    for (std::size_t i = 0; i < list.GetSize(); ++i) {
        const json::JsonValue item = list.GetAt(i);
        entries.push_back(HistoryEntry{item.FindMember("id").GetInt64(), item.FindMember("url").GetString(),
                                       item.FindMember("title").GetString(), item.FindMember("userTypedURL").GetString(),
                                       item.FindMember("transitionType").GetString()});
    }
    // This is a position in `entries`, which keeps the reply's order, while NavigateToHistoryEntry
    // takes an id: to go to position 1, pass entries[1].id.
    return static_cast<int>(Int64At(reply, "/result/currentIndex"));
}

bool NavigateToHistoryEntry(DevToolsPage& page, std::int64_t entryId)
{
    PageCommand command("Page.navigateToHistoryEntry");
    command.Params().Key("entryId");
    command.Params().Int64(entryId);
    return ReplySucceeded(page.RunCommand(command));
}

}  // namespace korvex::devtools
