#pragma once

#include "devtools/session/PageSession.h"

#include <filesystem>
#include <string>
#include <vector>

namespace korvex::devtools {

// Gives the program a browser on `port`: attaches to the one already listening there, or starts
// `chromePath` with its own profile folder under `runDirectory` ("缓存数据/<port>"), then waits for its
// first page, which becomes the current page. Returns the browser's process id, 0 on failure.
// The browser the program starts is never closed by it.
int InitialiseBrowser(PageSession& session, const std::string& chromePath, int port,
                      const std::filesystem::path& runDirectory, const std::vector<std::string>& extraArguments);

}  // namespace korvex::devtools
