#pragma once

#include <filesystem>

namespace korvex::platform {

// Where the program keeps its files. A portable program keeps them beside its executable: the
// settings, the journal and the run logs in data/, the browser profiles beside it. An installed one
// keeps them in the user's folders, which the caller found (the Qt side knows where they are).
struct ProgramFolders {
    std::filesystem::path settings;  // setsoft.ini
    std::filesystem::path data;      // journal.db, logs/
    // The program's own folder: the browser profiles (one per DevTools port) and a protocol trace
    // named without a folder go under it. The executable's folder of a portable program; the data
    // folder of an installed one, whose executable's folder is not the user's to write.
    std::filesystem::path base;
};

// Whether the program runs from an installed place: a folder named "bin" without a data/ folder
// in it (/usr/bin, /usr/local/bin, ~/.local/bin). A build folder, or any folder with data/ beside
// the executable, is portable.
bool IsInstalledPlace(const std::filesystem::path& runDirectory);

// The user's own folders for settings and for data, used when the program runs from an installed
// place. Until they are given (tests, benchmarks), the program is portable wherever it runs.
void SetUserFolders(const std::filesystem::path& settings, const std::filesystem::path& data);

// The folders in use now, for RunDirectory().
ProgramFolders Folders();

}  // namespace korvex::platform
