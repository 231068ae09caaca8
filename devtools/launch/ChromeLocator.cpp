/*
 * Turns environment variables into ordered places to look, then probes them for a browser
 * executable. SearchRootsFrom does the first half through a lookup function passed in, and
 * FindChromePath does the second half on the resulting struct, so the two can be run apart. Each
 * candidate must pass IsExecutableFile before it is returned, so an entry that points at a removed
 * program only moves the search on. Nothing is cached, and an empty string is the sole sign of
 * failure.
 */
#include "devtools/launch/ChromeLocator.h"

#include "devtools/launch/DesktopEntry.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

namespace korvex::devtools {

namespace {

// Google Chrome first: the program was made for it; Chromium speaks the same protocol.
constexpr std::array kEntryNames = {"google-chrome.desktop", "google-chrome-stable.desktop", "chromium.desktop",
                                    "chromium-browser.desktop"};

constexpr std::array kKnownPlaces = {"/opt/google/chrome/chrome", "/usr/bin/google-chrome-stable",
                                     "/usr/bin/google-chrome",    "/usr/bin/chromium",
                                     "/usr/bin/chromium-browser", "/snap/bin/chromium"};

constexpr const char* kDesktopEntryName = "Google Chrome.desktop";

// An unset, empty or relative value counts as absent, so the caller falls back instead of
// depending on the current folder.
std::optional<std::filesystem::path> AbsoluteFolder(const EnvironmentLookup& environment, std::string_view name)
{
    const auto value = environment(name);
    if (!value || value->empty() || value->front() != '/')
        return std::nullopt;
    return std::filesystem::path(*value);
}

std::filesystem::path HomeFolder(const EnvironmentLookup& environment)
{
    if (auto home = AbsoluteFolder(environment, "HOME"))
        return *home;
    // The strings of `entry` lie in this buffer, so pw_dir must be copied into the returned path
    // before the function ends. Too small a buffer makes the call fail, which gives an empty path.
    std::array<char, 4096> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

// The value of one line `XDG_DESKTOP_DIR="$HOME/Desktop"` of a user-dirs file, as the shell that
// sources the file would read it; nullopt for other lines.
std::optional<std::string> DesktopDirAssignment(std::string_view line)
{
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return std::nullopt;
    line.remove_prefix(first);
    constexpr std::string_view key = "XDG_DESKTOP_DIR=";
    if (!line.starts_with(key))
        return std::nullopt;
    line.remove_prefix(key.size());

    std::string value;
    // Quotes are dropped and only decide whether blanks and '#' end the value or belong to it:
    // `"$HOME/My Files" # x` gives `$HOME/My Files`.
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '\\' && i + 1 < line.size()) {
            value += line[++i];
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '#')) {
            break;
        } else {
            value += c;
        }
    }
    return value;
}

// Only "$HOME/..." and absolute paths are allowed in a user-dirs file.
std::optional<std::filesystem::path> ExpandHome(const std::string& value, const std::filesystem::path& home)
{
    constexpr std::string_view homeVariable = "$HOME";
    if (value == homeVariable)
        return home;
    // The slash is skipped too, because joining an absolute right-hand side would discard `home`:
    // "$HOME/Desktop" must join as "Desktop".
    if (value.starts_with("$HOME/"))
        return home / value.substr(homeVariable.size() + 1);
    if (!value.empty() && value.front() == '/')
        return std::filesystem::path(value);
    return std::nullopt;
}

std::optional<std::string> ProcessEnvironment(std::string_view name)
{
    // getenv needs a terminated string, which a string_view does not promise.
    const char* value = std::getenv(std::string(name).c_str());
    if (!value)
        return std::nullopt;
    return std::string(value);
}

}  // namespace

std::filesystem::path UserDesktopFolder(const std::filesystem::path& home, const std::filesystem::path& configHome,
                                        const EnvironmentLookup& environment)
{
    std::optional<std::string> assigned;
    std::ifstream file(configHome / "user-dirs.dirs");
    for (std::string line; std::getline(file, line);) {
        if (auto value = DesktopDirAssignment(line))
            assigned = std::move(value);  // the last assignment wins, as in the shell
    }
    // A relative value is refused by ExpandHome, and the search goes on as if the file had
    // assigned nothing.
    if (assigned) {
        if (auto folder = ExpandHome(*assigned, home))
            return *folder;
    }
    if (auto folder = AbsoluteFolder(environment, "XDG_DESKTOP_DIR"))
        return *folder;
    return home.empty() ? std::filesystem::path{} : home / "Desktop";
}

ChromeSearchRoots SearchRootsFrom(const EnvironmentLookup& environment)
{
    const std::filesystem::path home = HomeFolder(environment);
    ChromeSearchRoots roots;

    std::vector<std::filesystem::path> dataFolders;
    // The user's folder goes in front, since FindChromePath lets the first folder holding an entry
    // decide.
    if (auto dataHome = AbsoluteFolder(environment, "XDG_DATA_HOME"))
        dataFolders.push_back(*dataHome);
    else if (!home.empty())
        dataFolders.push_back(home / ".local" / "share");
    // A list with only relative entries comes back empty as well and gets the defaults.
    auto systemFolders = SplitFolderList(environment("XDG_DATA_DIRS").value_or(""));
    if (systemFolders.empty())
        systemFolders = {"/usr/local/share", "/usr/share"};
    dataFolders.insert(dataFolders.end(), systemFolders.begin(), systemFolders.end());
    for (const auto& folder : dataFolders)
        roots.applicationFolders.push_back(folder / "applications");

    roots.executableFolders = SplitFolderList(environment("PATH").value_or(""));
    roots.knownPlaces.assign(kKnownPlaces.begin(), kKnownPlaces.end());

    std::filesystem::path configHome;
    if (auto folder = AbsoluteFolder(environment, "XDG_CONFIG_HOME"))
        configHome = *folder;
    else if (!home.empty())
        configHome = home / ".config";
    roots.desktopFolder = UserDesktopFolder(home, configHome, environment);
    return roots;
}

ChromeSearchRoots DefaultSearchRoots()
{
    return SearchRootsFrom(ProcessEnvironment);
}

std::string FindChromePath(const ChromeSearchRoots& roots)
{
    // Passed so that the lookup does not throw; a folder that cannot be read counts as one without
    // the entry.
    std::error_code error;
    // Names form the outer loop: google-chrome.desktop in the last folder beats chromium.desktop
    // in the first.
    for (const char* name : kEntryNames) {
        // The first folder holding an entry of this name defines it; later folders' copies are
        // overridden by it, as the XDG lookup does.
        for (const auto& folder : roots.applicationFolders) {
            const auto entry = folder / name;
            if (!std::filesystem::exists(entry, error))
                continue;
            const auto program = ResolveShortcut(entry, roots.executableFolders);
            if (IsExecutableFile(program))
                return program.string();
            // Leaves the folder loop only. A user's google-chrome.desktop with a dead program
            // hides the system copy, but google-chrome-stable.desktop is still tried.
            break;
        }
    }
    for (const auto& place : roots.knownPlaces) {
        if (IsExecutableFile(place))
            return place.string();
    }
    // Joined to an empty folder, the name would be looked up in the current folder.
    if (!roots.desktopFolder.empty()) {
        const auto program = ResolveShortcut(roots.desktopFolder / kDesktopEntryName, roots.executableFolders);
        if (IsExecutableFile(program))
            return program.string();
    }
    return {};
}

std::string FindChromePath()
{
    return FindChromePath(DefaultSearchRoots());
}

}  // namespace korvex::devtools
