#pragma once

#include <filesystem>

namespace korvex::platform {

// The settings file, data/setsoft.ini under the run directory. Creates the folder "data" first
// when it is not a directory; nothing is reported when that fails.
std::filesystem::path SettingsFilePath();

}  // namespace korvex::platform
