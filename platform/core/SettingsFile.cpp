#include "platform/core/SettingsFile.h"

#include "platform/core/RunDirectory.h"

#include <system_error>

namespace korvex::platform {

std::filesystem::path SettingsFilePath()
{
    const std::filesystem::path dataFolder = RunDirectory() / "data";
    std::error_code error;
    if (!std::filesystem::is_directory(dataFolder, error))
        CreateDirectoryPath(dataFolder);
    return dataFolder / "setsoft.ini";
}

}  // namespace korvex::platform
