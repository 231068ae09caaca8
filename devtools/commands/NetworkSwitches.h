#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvex::devtools {

class DevToolsPage;

// Switches of the page's network: the network events, the cache, blocked URLs, extra headers.
bool EnableNetwork(DevToolsPage& page);
bool DisableNetwork(DevToolsPage& page);
bool SetCacheDisabled(DevToolsPage& page, bool disabled);
// Requests of the page's documents (not the documents themselves) whose URL matches one of the
// patterns ("*" for any text) fail; an empty list blocks nothing.
bool SetBlockedUrls(DevToolsPage& page, const std::vector<std::string>& patterns);
// Headers added to every request of the page; an empty list removes them.
bool SetExtraHeaders(DevToolsPage& page, const std::vector<std::pair<std::string, std::string>>& headers);

// True when the frame (its frame key) stopped loading at or after `sinceMs` (MillisecondClock).
bool FrameStoppedSince(const DevToolsPage& page, std::string_view frameKey, std::int64_t sinceMs);

}  // namespace korvex::devtools
