#pragma once

#include <filesystem>

namespace korvex::platform {

// The folder of the program's executable; settings and the browser profile live under it.
std::filesystem::path RunDirectory();

// Makes RunDirectory() answer `folder` instead (tests use a temporary folder). Empty restores it.
void SetRunDirectory(const std::filesystem::path& folder);

// Creates a directory and every missing parent. Returns whether the path now names a directory
// (false for an empty path).
bool CreateDirectoryPath(const std::filesystem::path& path);

}  // namespace korvex::platform
