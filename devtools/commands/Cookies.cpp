/*
 * Reads, sets and deletes cookies through the browser's Network commands. Most calls are one
 * command and a check of its reply; deleting by url first lists the cookies with GetCookies and
 * then sends one deletion for each. An empty url means the whole profile when reading, but is
 * refused when deleting by url.
 */
#include "devtools/commands/Cookies.h"

#include "devtools/page/DevToolsPage.h"

namespace korvex::devtools {

namespace {

void TextIfGiven(json::JsonWriter& w, std::string_view name, std::string_view value)
{
    if (!value.empty()) {
        w.Key(name);
        w.String(value);
    }
}

}  // namespace

int GetCookies(DevToolsPage& page, std::vector<Cookie>& cookies, std::string_view url)
{
    cookies.clear();
    // Two commands are needed because "Network.getCookies" without urls would answer for the
    // current page, not for the whole profile.
    PageCommand command(url.empty() ? "Network.getAllCookies" : "Network.getCookies");
    if (!url.empty()) {
        json::JsonWriter& w = command.Params();
        w.Key("urls");
        w.StartArray();
        w.String(url);
        w.EndArray();
    }
    json::JsonDocument reply;
    // -1 keeps a failed call apart from 0, which means the call worked and found no cookies.
    if (!ParseReply(page.RunCommand(command), reply))
        return -1;
    const json::JsonValue list = reply.GetValueByPointer("/result/cookies");
    for (std::size_t i = 0; i < list.GetSize(); ++i) {
        const json::JsonValue item = list.GetAt(i);
        Cookie cookie;
        cookie.name = item.FindMember("name").GetString();
        cookie.value = item.FindMember("value").GetString();
        cookie.domain = item.FindMember("domain").GetString();
        cookie.path = item.FindMember("path").GetString();
        cookie.expires = item.FindMember("expires").GetDouble();
        cookie.size = static_cast<int>(item.FindMember("size").GetInt64());
        cookie.httpOnly = item.FindMember("httpOnly").GetBool();
        cookie.secure = item.FindMember("secure").GetBool();
        cookie.session = item.FindMember("session").GetBool();
        cookies.push_back(std::move(cookie));
    }
    return static_cast<int>(cookies.size());
}

bool DeleteCookies(DevToolsPage& page, std::string_view name, std::string_view domain, std::string_view url,
                   std::string_view path)
{
    PageCommand command("Network.deleteCookies");
    json::JsonWriter& w = command.Params();
    // The name is written even when empty; the other three narrow the match only when given.
    w.Key("name");
    w.String(name);
    TextIfGiven(w, "domain", domain);
    TextIfGiven(w, "url", url);
    TextIfGiven(w, "path", path);
    return ReplySucceeded(page.RunCommand(command));
}

bool DeleteCookiesOfUrl(DevToolsPage& page, std::string_view url)
{
    std::vector<Cookie> cookies;
    // The empty check must come first: GetCookies would take an empty url as the whole profile,
    // and the loop below would then delete every cookie in it.
    if (url.empty() || GetCookies(page, cookies, url) < 0)
        return false;
    // The single deletions are not checked, so true means that the list was read and each deletion
    // was asked for.
    for (const Cookie& cookie : cookies)
        DeleteCookies(page, cookie.name, cookie.domain);
    return true;
}

bool ClearCookies(DevToolsPage& page)
{
    return ReplySucceeded(page.RunLiteral(R"({"method":"Network.clearBrowserCookies"})"));
}

bool SetCookie(DevToolsPage& page, const NewCookie& cookie)
{
    PageCommand command("Network.setCookie");
    json::JsonWriter& w = command.Params();
    w.Key("name");
    w.String(cookie.name);
    w.Key("value");
    w.String(cookie.value);
    TextIfGiven(w, "domain", cookie.domain);
    TextIfGiven(w, "url", cookie.url);
    TextIfGiven(w, "path", cookie.path);
    // This tests whether a value was given, not whether it is true: an explicit false is sent, an
    // unset one is left out. The same holds for httpOnly below.
    if (cookie.secure) {
        w.Key("secure");
        w.Bool(*cookie.secure);
    }
    if (cookie.expires) {
        w.Key("expires");
        w.Double(*cookie.expires);
    }
    if (cookie.httpOnly) {
        w.Key("httpOnly");
        w.Bool(*cookie.httpOnly);
    }
    json::JsonDocument reply;
    // The browser can answer without an error and still not set the cookie, so the success member
    // of the reply has to be true as well.
    return ParseReply(page.RunCommand(command), reply) && BoolAt(reply, "/result/success");
}

}  // namespace korvex::devtools
