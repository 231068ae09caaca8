/*
 * Packs the texts into one kUserAgent setting and hands it to ApplyPageWideSetting, which covers
 * the page and its frames.
 */
#include "devtools/commands/UserAgent.h"

#include "devtools/page/PageWide.h"

namespace korvex::devtools {

bool SetUserAgent(DevToolsPage& page, std::string_view userAgent, std::string_view acceptLanguage,
                  std::string_view platform)
{
    SessionSetting setting;
    setting.kind = kUserAgent;
    // The order is user agent, language, platform; the fourth text stays empty.
    setting.texts = {std::string(userAgent), std::string(acceptLanguage), std::string(platform), {}};
    return ApplyPageWideSetting(page, std::move(setting));
}

}  // namespace korvex::devtools
