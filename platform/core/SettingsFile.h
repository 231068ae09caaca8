#pragma once

#include <filesystem>

namespace korvex::platform {

// The settings file, setsoft.ini in the settings folder (data/ beside a portable program). Creates
// the folder first when it is not a directory; nothing is reported when that fails.
std::filesystem::path SettingsFilePath();

}  // namespace korvex::platform
