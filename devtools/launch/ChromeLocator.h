#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvex::devtools {

// Where FindChromePath looks, in order of the search.
struct ChromeSearchRoots {
    // The XDG application folders (each data folder's "applications" subfolder), most important first.
    std::vector<std::filesystem::path> applicationFolders;
    // Where a bare program name of a desktop entry is looked up ($PATH).
    std::vector<std::filesystem::path> executableFolders;
    // The places the browser's packages install it to.
    std::vector<std::filesystem::path> knownPlaces;
    // The user's desktop folder.
    std::filesystem::path desktopFolder;
};

// Reads one environment variable; nullopt when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The roots as the environment names them: $XDG_DATA_HOME (else ~/.local/share), then
// $XDG_DATA_DIRS (else /usr/local/share:/usr/share); $PATH; the desktop folder from
// $XDG_CONFIG_HOME/user-dirs.dirs (else ~/.config/user-dirs.dirs), else ~/Desktop.
ChromeSearchRoots SearchRootsFrom(const EnvironmentLookup& environment);

// The same for the process's own environment.
ChromeSearchRoots DefaultSearchRoots();

// The desktop folder that `xdg-user-dir DESKTOP` names: XDG_DESKTOP_DIR from the user-dirs file
// of `configHome`, else the variable of that name in the environment, else `home`/Desktop.
std::filesystem::path UserDesktopFolder(const std::filesystem::path& home, const std::filesystem::path& configHome,
                                        const EnvironmentLookup& environment);

// The browser's executable: the program of the first registered desktop entry of Google Chrome or
// Chromium that exists, else the first known install place that exists, else the program of the
// desktop folder's "Google Chrome.desktop". Empty when nothing was found.
std::string FindChromePath(const ChromeSearchRoots& roots);
std::string FindChromePath();

}  // namespace korvex::devtools
