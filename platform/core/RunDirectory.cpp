/*
 * Finds the executable's folder, unless an override kept under a mutex replaces it, and creates
 * folder paths.
 */
#include "platform/core/RunDirectory.h"

#include <mutex>
#include <system_error>

namespace korvex::platform {

namespace {

std::mutex overrideMutex;
std::filesystem::path runDirectoryOverride;

}  // namespace

std::filesystem::path RunDirectory()
{
    {
        std::lock_guard lock(overrideMutex);
        if (!runDirectoryOverride.empty())
            return runDirectoryOverride;
    }
    std::error_code error;
    // On Linux this link names the running executable, whatever the working folder is; that folder
    // serves only when the link cannot be read.
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::filesystem::current_path(error);
    return executable.parent_path();
}

void SetRunDirectory(const std::filesystem::path& folder)
{
    std::lock_guard lock(overrideMutex);
    runDirectoryOverride = folder;
}

bool CreateDirectoryPath(const std::filesystem::path& path)
{
    if (path.empty())
        return false;
    std::error_code error;
    std::filesystem::create_directories(path, error);
    // create_directories also returns false for a folder that already exists, so the path itself
    // is asked.
    return std::filesystem::is_directory(path, error);
}

}  // namespace korvex::platform
