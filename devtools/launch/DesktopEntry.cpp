/*
 * Turns a desktop entry's Exec line into the path of a program, without starting anything.
 * ResolveShortcut checks the file's kind and size, loads it and hands the text to
 * DesktopEntryProgram, which touches no files; a bare name then goes through FindExecutable. A
 * failed step yields an empty string or path, and an empty program name in turn finds nothing.
 * Exec is decoded in two passes, string escapes first and quoting second, and that order must
 * stay.
 */
#include "devtools/launch/DesktopEntry.h"

#include "platform/core/TextLines.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace korvex::devtools {

namespace {

// Desktop entries are small; anything far larger is not one.
constexpr std::uintmax_t kMaxEntrySize = 1 << 20;

// '\r' is cut at the end only, for files with CRLF line ends. For a lone "\r" `last` is npos, the
// length wraps round to 0 and the result is empty.
std::string_view Trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The escapes every string value may hold: \s \n \t \r \\.
std::string UnescapeValue(std::string_view value)
{
    std::string result;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            result += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's': result += ' '; break;
        case 'n': result += '\n'; break;
        case 't': result += '\t'; break;
        case 'r': result += '\r'; break;
        case '\\': result += '\\'; break;
        // An unknown escape keeps its backslash, because FirstWord still needs it: `"/opt/a\\$b"`
        // becomes `"/opt/a\$b"` here and `/opt/a$b` there.
        default:
            result += '\\';
            result += value[i];
        }
    }
    return result;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The first argument of an Exec value: a double-quoted word with backslash escapes, or the
// characters up to the first blank.
std::string FirstWord(std::string_view command)
{
    std::size_t i = 0;
    while (i < command.size() && IsBlank(command[i]))
        ++i;
    std::string word;
    if (i < command.size() && command[i] == '"') {
        // Everything after the closing quote is dropped: `"/opt/My App/run" %U` gives `/opt/My
        // App/run`.
        for (++i; i < command.size(); ++i) {
            if (command[i] == '"')
                return word;
            if (command[i] == '\\' && i + 1 < command.size())
                ++i;
            word += command[i];
        }
        return {};  // no closing quote: a broken entry
    }
    while (i < command.size() && !IsBlank(command[i]))
        word += command[i++];
    return word;
}

}  // namespace

// The file type is tested as well because access() also grants X_OK on folders that may be
// entered.
bool IsExecutableFile(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && access(path.c_str(), X_OK) == 0;
}

std::string DesktopEntryProgram(std::string_view entryText)
{
    bool inMainGroup = false;
    for (const std::string& text : platform::SplitLines(entryText)) {
        const std::string_view line = Trim(text);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            // Any other group header switches this off again, so the Exec lines of "[Desktop
            // Action ...]" groups are not taken.
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        // The whole key is compared, so "TryExec" does not match; the first '=' splits, so later
        // ones stay in the value.
        if (!inMainGroup || equals == std::string_view::npos || Trim(line.substr(0, equals)) != "Exec")
            continue;
        return FirstWord(UnescapeValue(Trim(line.substr(equals + 1))));
    }
    return {};
}

std::filesystem::path FindExecutable(std::string_view name, const std::vector<std::filesystem::path>& folders)
{
    // An empty name would join to the folder itself, and one with a leading slash would replace
    // the folder.
    if (name.empty() || name.find('/') != std::string_view::npos)
        return {};
    for (const auto& folder : folders) {
        const auto candidate = folder / name;
        if (IsExecutableFile(candidate))
            return candidate;
    }
    return {};
}

std::vector<std::filesystem::path> SplitFolderList(std::string_view list)
{
    std::vector<std::filesystem::path> folders;
    while (!list.empty()) {
        // Without a colon the rest of the list is the last folder. "/usr/bin::bin:/bin" gives
        // /usr/bin and /bin.
        const auto colon = list.find(':');
        const std::string_view folder = list.substr(0, colon);
        list = colon == std::string_view::npos ? std::string_view{} : list.substr(colon + 1);
        if (!folder.empty() && folder.front() == '/')
            folders.emplace_back(folder);
    }
    return folders;
}

std::vector<std::filesystem::path> ExecutableSearchFolders()
{
    const char* path = std::getenv("PATH");
    return SplitFolderList(path ? path : "");
}

std::filesystem::path ResolveShortcut(const std::filesystem::path& entryPath,
                                      const std::vector<std::filesystem::path>& searchFolders)
{
    std::error_code error;
    if (entryPath.extension() != ".desktop" || !std::filesystem::is_regular_file(entryPath, error))
        return {};
    // Checked before reading, so that an oversized file is never loaded into memory.
    const auto size = std::filesystem::file_size(entryPath, error);
    if (error || size > kMaxEntrySize)
        return {};
    std::ifstream file(entryPath, std::ios::binary);
    if (!file.is_open())
        return {};
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};

    const std::string program = DesktopEntryProgram(text);
    if (program.find('/') == std::string::npos)
        return FindExecutable(program, searchFolders);
    // An absolute path is returned without a check that it exists; callers test it with
    // IsExecutableFile, as FindChromePath does.
    const std::filesystem::path path(program);
    return path.is_absolute() ? path : std::filesystem::path{};
}

std::filesystem::path ResolveShortcut(const std::filesystem::path& entryPath)
{
    return ResolveShortcut(entryPath, ExecutableSearchFolders());
}

}  // namespace korvex::devtools
