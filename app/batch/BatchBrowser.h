#pragma once

#include "devtools/session/BrowserStartup.h"
#include "platform/core/AppConfig.h"

#include <string>
#include <vector>

namespace korvex::batch {

// Why the browser of a batch run could not be started or attached to, for the user.
std::string BrowserFailureText(const devtools::BrowserStartReport& report, const std::string& chromePath, int port);

// The browser's arguments: the configuration's, and headless unless the browser is to be shown or
// the configuration says how.
std::vector<std::string> BrowserArguments(const platform::AppConfig& config, bool showBrowser);

}  // namespace korvex::batch
