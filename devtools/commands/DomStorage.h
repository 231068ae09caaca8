#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvex::devtools {

class DevToolsPage;

// The localStorage (or sessionStorage) of an origin that a frame of the page has open, such as
// "http://127.0.0.1:8080". The browser answers only for origins with a live frame.
struct StorageArea {
    std::string_view securityOrigin;
    bool isLocalStorage = true;  // false: sessionStorage
};

bool ClearDomStorage(DevToolsPage& page, const StorageArea& area);
bool SetDomStorageItem(DevToolsPage& page, const StorageArea& area, std::string_view key, std::string_view value);
// The key and value pairs of the area; false when the browser could not read them.
bool GetDomStorageItems(DevToolsPage& page, const StorageArea& area,
                        std::vector<std::pair<std::string, std::string>>& items);
bool RemoveDomStorageItem(DevToolsPage& page, const StorageArea& area, std::string_view key);

}  // namespace korvex::devtools
