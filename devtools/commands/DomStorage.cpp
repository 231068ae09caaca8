/*
 * Reads and changes the items of one localStorage or sessionStorage area. Every function follows
 * the same order: create the command, let AddStorageId enable the domain and write the area, add
 * its own parameters, then run it.
 */
#include "devtools/commands/DomStorage.h"

#include "devtools/page/DevToolsPage.h"

namespace korvex::devtools {

namespace {

// Enables the domain, which answers only once enabled (enabling again changes nothing), and
// writes the area into the command.
void AddStorageId(DevToolsPage& page, PageCommand& command, const StorageArea& area)
{
    // The reply is ignored; the result comes from the command that follows.
    page.RunLiteral(R"({"method":"DOMStorage.enable"})");
    json::JsonWriter& w = command.Params();
    w.Key("storageId");
    w.StartObject();
    w.Key("securityOrigin");
    w.String(area.securityOrigin);
    w.Key("isLocalStorage");
    w.Bool(area.isLocalStorage);
    w.EndObject();
}

}  // namespace

bool ClearDomStorage(DevToolsPage& page, const StorageArea& area)
{
    PageCommand command("DOMStorage.clear");
    AddStorageId(page, command, area);
    return ReplySucceeded(page.RunCommand(command));
}

bool SetDomStorageItem(DevToolsPage& page, const StorageArea& area, std::string_view key, std::string_view value)
{
    PageCommand command("DOMStorage.setDOMStorageItem");
    AddStorageId(page, command, area);
    // AddStorageId has closed its object by now, so key and value land beside storageId, not
    // inside it.
    json::JsonWriter& w = command.Params();
    w.Key("key");
    w.String(key);
    w.Key("value");
    w.String(value);
    return ReplySucceeded(page.RunCommand(command));
}

bool GetDomStorageItems(DevToolsPage& page, const StorageArea& area,
                        std::vector<std::pair<std::string, std::string>>& items)
{
    // Emptied before the call, so false never leaves items of an earlier read behind. True with no
    // items means that no entries came back.
    items.clear();
    PageCommand command("DOMStorage.getDOMStorageItems");
    AddStorageId(page, command, area);
    json::JsonDocument reply;
    if (!ParseReply(page.RunCommand(command), reply))
        return false;
    const json::JsonValue entries = reply.GetValueByPointer("/result/entries");
    for (std::size_t i = 0; i < entries.GetSize(); ++i) {
        const json::JsonValue entry = entries.GetAt(i);
        // Each entry is an array of two texts, key first: ["theme","dark"] becomes the pair theme
        // and dark.
        items.emplace_back(entry.GetAt(0).GetString(), entry.GetAt(1).GetString());
    }
    return true;
}

bool RemoveDomStorageItem(DevToolsPage& page, const StorageArea& area, std::string_view key)
{
    PageCommand command("DOMStorage.removeDOMStorageItem");
    AddStorageId(page, command, area);
    command.Params().Key("key");
    command.Params().String(key);
    return ReplySucceeded(page.RunCommand(command));
}

}  // namespace korvex::devtools
