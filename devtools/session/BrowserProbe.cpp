/*
 * Reads the version answer once; a missing name or another address scheme counts as no.
 */
#include "devtools/session/BrowserProbe.h"

namespace korvex::devtools {

bool AnswersAsBrowser(const DevToolsBrowser& browser)
{
    const BrowserVersionInfo version = browser.GetVersionInfo();
    return !version.browser.empty() && version.webSocketDebuggerUrl.starts_with("ws://");
}

}  // namespace korvex::devtools
