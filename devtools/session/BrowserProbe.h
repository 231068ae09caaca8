#pragma once

#include "devtools/page/DevToolsBrowser.h"

namespace korvex::devtools {

// Whether the browser's "/json/version" answers as a browser does: a "Browser" name and a
// WebSocket address for the browser's own DevTools connection. False for a port on which nothing
// listens, a program that is no browser, or a browser that has died.
bool AnswersAsBrowser(const DevToolsBrowser& browser);

}  // namespace korvex::devtools
