#include "devtools/commands/BrowsingData.h"

#include "devtools/page/DevToolsPage.h"

namespace korvex::devtools {

namespace {

// The storage types the browser still knows; naming gone ones ("appcache", "websql") can make it
// refuse the whole clear.
constexpr std::string_view kStorageTypes = "cache_storage,cookies,indexeddb,local_storage,service_workers";

bool SendWithOrigin(DevToolsPage& page, std::string_view method, std::string_view member, const std::string& origin)
{
    PageCommand command(method);
    command.Params().Key(member);
    command.Params().String(origin);
    return ReplySucceeded(page.RunCommand(command));
}

bool ClearStorageArea(DevToolsPage& page, const std::string& origin, bool isLocalStorage)
{
    PageCommand command("DOMStorage.clear");
    json::JsonWriter& w = command.Params();
    w.Key("storageId");
    w.StartObject();
    w.Key("securityOrigin");
    w.String(origin);
    w.Key("isLocalStorage");
    w.Bool(isLocalStorage);
    w.EndObject();
    return ReplySucceeded(page.RunCommand(command));
}

}  // namespace

std::string OriginOfUrl(std::string_view url)
{
    std::string full(url);
    if (full.rfind("https", 0) != 0 && full.rfind("http:", 0) != 0)
        full = "http://" + full;
    const std::size_t schemeEnd = full.find("://");
    const std::size_t hostStart = schemeEnd == std::string::npos ? 0 : schemeEnd + 3;
    const std::size_t hostEnd = full.find_first_of("/?", hostStart);
    return full.substr(0, hostEnd);
}

bool ClearBrowsingData(DevToolsPage& page, bool clearCache, std::string_view url, bool normalise)
{
    if (!page.EnsureConnected())
        return false;
    bool done = true;
    if (clearCache)
        done = ReplySucceeded(page.RunLiteral(R"({"method":"Network.clearBrowserCache"})"));
    if (url.empty())
        return done;
    const std::string origin = normalise ? OriginOfUrl(url) : std::string(url);
    PageCommand clear("Storage.clearDataForOrigin");
    json::JsonWriter& w = clear.Params();
    w.Key("origin");
    w.String(origin);
    w.Key("storageTypes");
    w.String(kStorageTypes);
    done = ReplySucceeded(page.RunCommand(clear)) && done;
    // The rest tells the browser's own views of the origin that their data went; the storage areas
    // of an origin without a live frame cannot be named, which is no failure of the clear.
    SendWithOrigin(page, "Storage.untrackIndexedDBForOrigin", "origin", origin);
    SendWithOrigin(page, "IndexedDB.requestDatabaseNames", "securityOrigin", origin);
    SendWithOrigin(page, "Storage.trackIndexedDBForOrigin", "origin", origin);
    ClearStorageArea(page, origin, true);
    ClearStorageArea(page, origin, false);
    SendWithOrigin(page, "Storage.untrackCacheStorageForOrigin", "origin", origin);
    SendWithOrigin(page, "CacheStorage.requestCacheNames", "securityOrigin", origin);
    SendWithOrigin(page, "Storage.trackCacheStorageForOrigin", "origin", origin);
    return done;
}

}  // namespace korvex::devtools
