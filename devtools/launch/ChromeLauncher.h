#pragma once

#include "devtools/launch/ChromeArguments.h"

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace korvex::devtools {

// Starts the browser at `chromePath` with remote debugging on `port` and its profile in
// `profileFolder` (created when missing), the options, and `extraArguments` (each one argument,
// e.g. LoadAppConfig().extraBrowserArguments). As root "--no-sandbox" is added, which the browser
// needs to start at all. The browser runs in a session of its own with its standard streams on
// /dev/null and is not this process's child, so it outlives the program and leaves no zombie.
//
// Fails at once (false, `processId` 0) when chromePath names no file, the profile folder cannot be
// made, or the program cannot be executed. Otherwise it waits 1000 ms and returns true; `processId`
// is then the browser's process id, or 0 when it did not survive that second.
bool LaunchChrome(const std::string& chromePath, int port, const std::filesystem::path& profileFolder,
                  const LaunchOptions& options, const std::vector<std::string>& extraArguments, pid_t& processId);

}  // namespace korvex::devtools
