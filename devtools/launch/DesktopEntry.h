#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace korvex::devtools {

// The program named by a desktop entry's text: the first word of the Exec key of its
// "[Desktop Entry]" group, with the entry format's quoting undone. Empty when there is none.
std::string DesktopEntryProgram(std::string_view entryText);

// The first executable regular file named `name` in `folders`, in order; empty when none.
// A name holding a slash is not searched for.
std::filesystem::path FindExecutable(std::string_view name, const std::vector<std::filesystem::path>& folders);

// Whether `path` is a regular file (after links) that this process may execute.
bool IsExecutableFile(const std::filesystem::path& path);

// The folders of a colon-separated list such as $PATH, in order. Empty and relative entries are
// left out: they would make the answer depend on the current folder.
std::vector<std::filesystem::path> SplitFolderList(std::string_view list);

// The folders of $PATH.
std::vector<std::filesystem::path> ExecutableSearchFolders();

// The program a desktop entry (.desktop file) starts: an absolute path as written, a bare name
// resolved against `searchFolders`. Empty on failure (not a .desktop file, unreadable, no Exec
// line, a relative path, a name not found).
std::filesystem::path ResolveShortcut(const std::filesystem::path& entryPath,
                                      const std::vector<std::filesystem::path>& searchFolders);

// The same, resolving bare names against $PATH.
std::filesystem::path ResolveShortcut(const std::filesystem::path& entryPath);

}  // namespace korvex::devtools
