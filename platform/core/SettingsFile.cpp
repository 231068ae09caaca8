/*
 * Hands out the path of the settings file and makes sure its folder is there first, so a caller
 * can write straight away.
 */
#include "platform/core/SettingsFile.h"

#include "platform/core/ProgramFolders.h"
#include "platform/core/RunDirectory.h"

namespace korvex::platform {

std::filesystem::path SettingsFilePath()
{
    const std::filesystem::path folder = Folders().settings;
    CreateDirectoryPath(folder);
    return folder / "setsoft.ini";
}

}  // namespace korvex::platform
