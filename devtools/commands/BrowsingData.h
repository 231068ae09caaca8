#pragma once

#include <string>
#include <string_view>

namespace korvex::devtools {

class DevToolsPage;

// Clears the browser's cache (when asked) and, for the origin of `url` (when given), its cookies,
// localStorage and sessionStorage, IndexedDB, Cache Storage and service workers; other origins
// keep theirs. With `normalise` the origin is taken from the url (OriginOfUrl), otherwise the url
// must be an origin already. True when every clear the browser was asked for was done.
bool ClearBrowsingData(DevToolsPage& page, bool clearCache, std::string_view url = {}, bool normalise = true);

// "http://" put in front unless the url starts with "https" or "http:"; then the scheme and host
// part, up to the first "/" or "?" after the scheme.
std::string OriginOfUrl(std::string_view url);

}  // namespace korvex::devtools
