#pragma once

#include <filesystem>
#include <optional>

namespace korvex::platform {

// Creates an empty file with a fresh, short name (".korvex-<number>.tmp") in `folder`, with the
// mode a new file gets there (0666 less the umask), and returns its path; nothing when the folder
// cannot be written. The name stays short whatever file it stands in for, so a temporary file
// beside a file with a long but legal name still fits the file system's limit.
std::optional<std::filesystem::path> CreateTemporaryFileIn(const std::filesystem::path& folder);

// The file a path finally names: symbolic links are followed (relative ones from their own
// folder), also when the last one points to a file that does not exist yet. A path that is no
// link is returned as it is.
std::filesystem::path FollowSymbolicLinks(std::filesystem::path path);

}  // namespace korvex::platform
