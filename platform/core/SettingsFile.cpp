#include "platform/core/SettingsFile.h"

#include "platform/core/RunDirectory.h"

namespace korvex::platform {

std::filesystem::path SettingsFilePath()
{
    const std::filesystem::path dataFolder = RunDirectory() / "data";
    CreateDirectoryPath(dataFolder);
    return dataFolder / "setsoft.ini";
}

}  // namespace korvex::platform
