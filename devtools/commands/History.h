#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvex::devtools {

class DevToolsPage;

// The tab's navigation history.
struct HistoryEntry {
    std::int64_t id = 0;
    std::string url;
    std::string title;
    std::string userTypedUrl;
    std::string transitionType;
};

// Fills the entries, oldest first, and returns the index of the current one; -1 on failure.
int GetNavigationHistory(DevToolsPage& page, std::vector<HistoryEntry>& entries);
bool NavigateToHistoryEntry(DevToolsPage& page, std::int64_t entryId);

}  // namespace korvex::devtools
