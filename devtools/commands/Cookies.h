#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvex::devtools {

class DevToolsPage;

// The browser's cookies, as the page's connection sees them (the whole browser profile).

struct Cookie {
    std::string name{};
    std::string value{};  // every byte as the browser gave it
    std::string domain{};
    std::string path{};
    double expires = 0;  // seconds since 1970; -1 for a session cookie
    int size = 0;
    bool httpOnly = false;
    bool secure = false;
    bool session = false;
};

// The cookies sent to `url`, or every cookie of the profile when it is empty. Returns their count,
// -1 when the call failed (the list is empty then).
int GetCookies(DevToolsPage& page, std::vector<Cookie>& cookies, std::string_view url = {});

// Deletes the cookies with that name of the domain (and url and path, when given).
bool DeleteCookies(DevToolsPage& page, std::string_view name, std::string_view domain, std::string_view url = {},
                   std::string_view path = {});
// Deletes every cookie sent to `url`; false for an empty url or when they could not be read.
bool DeleteCookiesOfUrl(DevToolsPage& page, std::string_view url);
// Deletes every cookie of the profile.
bool ClearCookies(DevToolsPage& page);

struct NewCookie {
    std::string name{};
    std::string value{};
    std::string domain{};  // this, or url, or both
    std::string url{};
    std::string path{};
    std::optional<bool> secure{};
    std::optional<double> expires{};
    std::optional<bool> httpOnly{};
};
// True when the browser set it; it refuses some (a secure cookie for an http url, for example).
bool SetCookie(DevToolsPage& page, const NewCookie& cookie);

}  // namespace korvex::devtools
