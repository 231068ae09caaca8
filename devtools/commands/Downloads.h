#pragma once

#include <string_view>

namespace korvex::devtools {

class DevToolsPage;

enum class DownloadBehavior {
    Default,  // as the browser's settings say
    Allow,    // into a given folder, under the name the server suggests
    Deny,
};

// What the page does with downloads ("Page.setDownloadBehavior"), sent to the page and its frames.
// Allow without a folder is the default. True when the page accepted it: a folder the browser
// refuses gives false, nothing is reported as done that the browser refused.
bool SetDownloadBehavior(DevToolsPage& page, DownloadBehavior behavior, std::string_view downloadPath = {});

}  // namespace korvex::devtools
