/*
 * Chooses between the user's folders and those beside the executable, afresh on each call to
 * Folders, so a later SetUserFolders or SetRunDirectory takes effect at once.
 */
#include "platform/core/ProgramFolders.h"

#include "platform/core/RunDirectory.h"

#include <mutex>
#include <system_error>

namespace korvex::platform {

namespace {

std::mutex userFoldersMutex;
std::filesystem::path userSettings;
std::filesystem::path userData;

}  // namespace

bool IsInstalledPlace(const std::filesystem::path& runDirectory)
{
    // With an error code, a missing or unreadable data/ answers false and does not throw.
    std::error_code error;
    return runDirectory.filename() == "bin" && !std::filesystem::is_directory(runDirectory / "data", error);
}

void SetUserFolders(const std::filesystem::path& settings, const std::filesystem::path& data)
{
    std::lock_guard lock(userFoldersMutex);
    userSettings = settings;
    userData = data;
}

ProgramFolders Folders()
{
    const std::filesystem::path run = RunDirectory();
    {
        std::lock_guard lock(userFoldersMutex);
        // Both folders must be given; with one of them empty the program stays portable.
        if (!userSettings.empty() && !userData.empty() && IsInstalledPlace(run))
            return {userSettings, userData, userData};
    }
    return {run / "data", run / "data", run};
}

}  // namespace korvex::platform
