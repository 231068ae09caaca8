#pragma once

#include <string_view>

namespace korvex::devtools {

class DevToolsPage;

// The user agent, and with it the Accept-Language header and navigator.platform, of the page and
// every frame of it ("Network.setUserAgentOverride"). Empty acceptLanguage or platform are left as
// the browser has them; pass the language without q-values, the browser adds its own. True when
// the page accepted it; frames attached later get it too.
bool SetUserAgent(DevToolsPage& page, std::string_view userAgent, std::string_view acceptLanguage = {},
                  std::string_view platform = {});

}  // namespace korvex::devtools
