#pragma once

#include "platform/core/AppConfig.h"
#include "platform/core/Log.h"

namespace korvex::platform {

// The log settings a configuration asks for: its level (warnings and errors when the text is empty or
// not a level), its trace file (a relative path taken from the program's own folder), its APP-TOKEN
// as a secret to mask, and the run log in logs/ of the data folder (see ProgramFolders.h).
LogSettings LogSettingsFromConfig(const AppConfig& config);

// Loads the configuration and initialises logging from it; the program calls this first thing.
// A LogLevel that is not a level is reported as a warning.
void InitLoggingFromConfig() noexcept;

}  // namespace korvex::platform
