/*
 * Talks to a local browser over its DevTools HTTP endpoints and turns the replies into page
 * objects. SetPort comes first, because it builds the address that Get puts in front of a path;
 * while that address is empty, no request goes out. Listing, counting and searching share one
 * route: fetch "/json/list", parse it with ParseTargets, keep the entries IsPage accepts. Pages
 * handed out are attached only, and their WebSocket opens with their first command. NewTarget
 * records the ids it receives, and CloseExtraTargets later works through that record.
 */
#include "devtools/page/DevToolsBrowser.h"

#include "devtools/cdp/Automation.h"
#include "devtools/page/DevToolsEndpoints.h"
#include "json/jsondom/JsonDocument.h"
#include "platform/core/Pause.h"
#include "platform/core/Worker.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace korvex::devtools {

namespace {

constexpr int kDefaultTargetWaitMs = 20000;
constexpr int kTargetPollMs = 1000;
// Ten checks with a 500 ms pause before each give the browser about 5 seconds to go, plus the time
// the requests take.
constexpr int kCloseChecks = 10;
constexpr int kCloseCheckPauseMs = 500;

bool IsPage(const json::JsonValue& target)
{
    return target.FindMember("type").GetString() == "page";
}

DevToolsPage AttachedPage(const json::JsonValue& target)
{
    DevToolsPage page;
    page.AttachByWebSocketUrl(target.FindMember("webSocketDebuggerUrl").GetString());
    return page;
}

// The first page target of a "/json/list" body that `matches` accepts, attached; `found` tells
// whether there was one.
template <typename Match>
DevToolsPage FindPage(const std::string& listBody, const Match& matches, bool& found)
{
    // Cleared before parsing, so a body that is empty or no array also reports "not found".
    found = false;
    json::JsonDocument targets;
    if (!ParseTargets(listBody, targets))
        return {};
    for (std::size_t i = 0; i < targets.GetSize(); ++i) {
        const json::JsonValue target = targets.GetAt(i);
        if (IsPage(target) && matches(target)) {
            found = true;
            return AttachedPage(target);
        }
    }
    return {};
}

// A text appended to an endpoint path must not end the request line or start another request.
bool IsSafeUrlPart(std::string_view text)
{
    return std::none_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and count as <= 0x20;
        // as unsigned it is 195 and passes.
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F;
    });
}

// A target id names one target; it cannot lead the request to another endpoint.
bool IsSafeTargetId(std::string_view id)
{
    return IsSafeUrlPart(id) && id.find_first_of("/?#%") == std::string_view::npos;
}

}  // namespace

void DevToolsBrowser::SetPort(int newPort, int newTransport)
{
    // A port of 0 or below leaves the earlier settings in force.
    if (newPort <= 0)
        return;
    port = newPort;
    baseUrl = "http://127.0.0.1:" + std::to_string(newPort);
    transport = newTransport;
}

std::string DevToolsBrowser::Get(const std::string& path) const
{
    return baseUrl.empty() ? std::string() : DevToolsHttpGet(baseUrl + path, transport);
}

BrowserVersionInfo DevToolsBrowser::GetVersionInfo() const
{
    return baseUrl.empty() ? BrowserVersionInfo{} : FetchBrowserVersion(baseUrl, transport);
}

int DevToolsBrowser::CountPageTargets() const
{
    json::JsonDocument targets;
    if (!ParseTargets(Get("/json/list"), targets))
        return 0;
    int count = 0;
    for (std::size_t i = 0; i < targets.GetSize(); ++i)
        count += IsPage(targets.GetAt(i)) ? 1 : 0;
    return count;
}

bool DevToolsBrowser::WaitForPageTarget(int timeoutMs) const
{
    if (baseUrl.empty())
        return false;
    // Negative values take the default as well as 0.
    const std::int64_t limit = timeoutMs > 0 ? timeoutMs : kDefaultTargetWaitMs;
    const std::int64_t start = MillisecondClock();
    int count = 0;
    // The limit is tested only before a poll, so a wait can run past it: with timeoutMs 1500,
    // polls start at about 0 and 1000 ms and the loop ends near 2000. A stop request that is
    // already pending gives false without a poll.
    while (MillisecondClock() - start < limit && !platform::StopRequested()) {
        count = CountPageTargets();
        if (count > 0)
            break;
        platform::Pause(kTargetPollMs);
    }
    return count > 0;
}

int DevToolsBrowser::ListTargets(std::vector<DevToolsPage>& pages) const
{
    if (baseUrl.empty())
        return 0;
    const std::string body = Get("/json/list");
    // No body means no answer, which says nothing about the targets, so the pages and their
    // connections stay. A body that arrives but is no array empties the list instead.
    if (body.empty())
        return static_cast<int>(pages.size());
    json::JsonDocument targets;
    if (!ParseTargets(body, targets)) {
        for (DevToolsPage& page : pages)
            page.Disconnect();
        pages.clear();
        return 0;
    }
    std::vector<std::string> wanted;
    for (std::size_t i = 0; i < targets.GetSize(); ++i) {
        const json::JsonValue target = targets.GetAt(i);
        if (IsPage(target))
            wanted.push_back(target.FindMember("webSocketDebuggerUrl").GetString());
    }
    // Runs backwards, so erasing entry i moves only entries already handled. Example: with pages
    // A, B and listed targets B, C, B consumes its entry in `wanted`, A is dropped, and the C left
    // over is appended, giving B, C.
    for (std::size_t i = pages.size(); i-- > 0;) {
        DevToolsPage& page = pages[i];
        auto match = wanted.end();
        // Disconnect empties the id, so a page disconnected earlier matches nothing: it is dropped
        // and, if its target is still listed, returns as a fresh object at the end.
        if (!page.targetId.empty()) {
            for (auto it = wanted.end(); it != wanted.begin();) {
                --it;
                // The same marker AttachByWebSocketUrl cuts the id with, so both sides of the
                // comparison have the same form.
                if (TextAfter(*it, "tools/page/") == page.targetId) {
                    match = it;
                    break;
                }
            }
        }
        if (match != wanted.end()) {
            wanted.erase(match);
        } else {
            page.Disconnect();
            pages.erase(pages.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    for (const std::string& webSocketUrl : wanted) {
        pages.emplace_back();
        pages.back().AttachByWebSocketUrl(webSocketUrl);
    }
    return static_cast<int>(pages.size());
}

bool DevToolsBrowser::GetFirstPage(DevToolsPage& page) const
{
    if (baseUrl.empty())
        return false;
    return GetFirstPageCounted(page) > 0;
}

int DevToolsBrowser::GetFirstPageCounted(DevToolsPage& page) const
{
    std::vector<DevToolsPage> pages;
    ListTargets(pages);
    // `page` is overwritten even when nothing is listed, so no stale target remains in it. The
    // assignment itself closes no connection.
    page = pages.empty() ? DevToolsPage{} : pages.front();
    return static_cast<int>(pages.size());
}

DevToolsPage DevToolsBrowser::FindPageByUrlAndTitle(const std::string& urlPart, const std::string& titlePart,
                                                    bool& found) const
{
    return FindPage(
        Get("/json/list"),
        [&](const json::JsonValue& target) {
            return target.FindMember("url").GetString().find(urlPart) != std::string::npos &&
                   target.FindMember("title").GetString().find(titlePart) != std::string::npos;
        },
        found);
}

DevToolsPage DevToolsBrowser::FindPageById(const std::string& id, bool& found) const
{
    return FindPage(
        Get("/json/list"), [&](const json::JsonValue& target) { return target.FindMember("id").GetString() == id; },
        found);
}

int DevToolsBrowser::ListPageIds(std::vector<std::string>& ids) const
{
    // Unlike ListTargets, a failed request leaves the list empty here, not as it was.
    ids.clear();
    json::JsonDocument targets;
    if (!ParseTargets(Get("/json/list"), targets))
        return 0;
    for (std::size_t i = 0; i < targets.GetSize(); ++i) {
        const json::JsonValue target = targets.GetAt(i);
        if (IsPage(target))
            ids.push_back(target.FindMember("id").GetString());
    }
    return static_cast<int>(ids.size());
}

std::string DevToolsBrowser::NewTarget(const std::string& url, DevToolsPage& page)
{
    // The address is appended as it stands, so blanks must already be encoded: "a b" is refused,
    // "a%20b" passes.
    if (baseUrl.empty() || !IsSafeUrlPart(url))
        return {};
    // The browser opens targets only for PUT; it refuses GET with 405.
    const std::string body = DevToolsHttpPut(baseUrl + (url.empty() ? "/json/new" : "/json/new?" + url), transport);
    json::JsonDocument target;
    if (body.empty() || !target.Parse(body) || !target.IsObject())
        return {};
    // Reached only with an object in the reply; on the failures above, `page` keeps its old value.
    page = AttachedPage(target);
    std::string id = target.FindMember("id").GetString();
    if (!id.empty())
        madeTargets_.push_back(id);
    return id;
}

void DevToolsBrowser::ActivateTarget(const std::string& id) const
{
    if (IsSafeTargetId(id))
        Get("/json/activate/" + id);
}

void DevToolsBrowser::CloseTarget(const std::string& id) const
{
    if (IsSafeTargetId(id))
        Get("/json/close/" + id);
}

void DevToolsBrowser::CloseFirstTarget() const
{
    std::vector<DevToolsPage> pages;
    if (ListTargets(pages) > 1) {
        // The order matters: Disconnect clears targetId, so the close request has to go out first.
        // A single remaining page is left open by the check above.
        CloseTarget(pages.front().targetId);
        pages.front().Disconnect();
    }
}

void DevToolsBrowser::CloseExtraTargets(const std::string& keepId)
{
    std::vector<std::string> kept;
    for (const std::string& id : madeTargets_) {
        if (id == keepId)
            kept.push_back(id);
        else
            CloseTarget(id);
    }
    // An id leaves the record after one close request, whatever the browser answered; only
    // `keepId`, if it was recorded, stays for a later call.
    madeTargets_ = std::move(kept);
}

bool DevToolsBrowser::CloseBrowser() const
{
    DevToolsPage page;
    if (!GetFirstPage(page) || page.RunLiteral(R"({"method":"Browser.close"})").code != kCallReplied)
        return false;
    for (int check = 0; check < kCloseChecks && !platform::StopRequested(); ++check) {
        platform::Pause(kCloseCheckPauseMs);
        DevToolsPage scratch;
        // False also when the endpoint no longer answers, so a browser that has ended counts as
        // closed, just like one with no pages left.
        if (!GetFirstPage(scratch))
            return true;
    }
    return false;
}

}  // namespace korvex::devtools
