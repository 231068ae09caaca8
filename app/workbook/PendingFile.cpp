/*
 * Keeps a half-written file off its chosen path: Create makes a temporary file, the caller writes
 * and closes it, and Commit renames it; a non-empty temporaryPath_ marks one as pending.
 */
#include "app/workbook/PendingFile.h"

#include "platform/core/TemporaryFile.h"

#include <cstdio>
#include <filesystem>
#include <optional>

namespace korvex::app {

bool PendingFile::Create(const std::string& path)
{
    // A second Create drops the earlier unfinished file, even when the new one then fails.
    Discard();
    const std::filesystem::path target(path);
    if (!target.has_filename())
        return false;
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    const std::optional<std::filesystem::path> temporary = platform::CreateTemporaryFileIn(folder);
    if (!temporary)
        return false;
    path_ = path;
    temporaryPath_ = temporary->string();
    return true;
}

bool PendingFile::Commit()
{
    if (temporaryPath_.empty())
        return false;
    const bool renamed = std::rename(temporaryPath_.c_str(), path_.c_str()) == 0;
    if (!renamed)
        std::remove(temporaryPath_.c_str());
    // Cleared after success too, so a later Discard has nothing to remove.
    temporaryPath_.clear();
    return renamed;
}

void PendingFile::Discard()
{
    if (!temporaryPath_.empty()) {
        std::remove(temporaryPath_.c_str());
        temporaryPath_.clear();
    }
}

}  // namespace korvex::app
