/*
 * Parses settings text into a list of sections and writes that list back whole. Load rebuilds the
 * list, SetValue changes it in memory, and only Save touches the disk, so a change is lost unless
 * Save follows. Lookups go through FindSection and FindEntry, which SetValue also uses to find
 * what it edits. Nothing here locks the list, so one object must not be changed on one thread
 * while another uses it.
 */
#include "platform/core/IniFile.h"

#include "platform/core/Log.h"
#include "platform/core/TemporaryFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace korvex::platform {

namespace {

// The result is a view into `text` and must not outlive its buffer. Only blanks and tabs are cut,
// and a text of nothing else gives an empty view.
std::string_view Trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Writes `text` into the temporary file, gives it the mode of the file it replaces, and renames it
// onto that file. Empty on success, else what failed.
std::string WriteReplacing(const std::filesystem::path& temporary, const std::filesystem::path& target,
                           std::string_view text)
{
    // Without O_CREAT this opens only a file that exists already, the one CreateTemporaryFileIn
    // made.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return std::string("open: ") + std::strerror(errno);
    std::string failure;
    // A write may take fewer bytes than asked for, so the loop goes on from the count taken. EINTR
    // neither fails nor advances: the same rest is tried again.
    for (std::size_t written = 0; written < text.size() && failure.empty();) {
        const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
        if (count < 0 && errno != EINTR)
            failure = std::string("write: ") + std::strerror(errno);
        else if (count > 0)
            written += static_cast<std::size_t>(count);
    }
    struct stat existing {};
    // A target that does not exist yet fails stat, which is no error: the temporary file then
    // keeps its own mode. The mask drops the file type bits, so 0100644 becomes 0644.
    if (failure.empty() && ::stat(target.c_str(), &existing) == 0 && ::fchmod(fd, existing.st_mode & 07777) != 0)
        failure = std::string("chmod: ") + std::strerror(errno);
    // The content must reach the disk before the rename, or a power cut could leave the new name
    // on an incomplete file.
    if (failure.empty() && ::fsync(fd) != 0)
        failure = std::string("fsync: ") + std::strerror(errno);
    // The close runs after a failure too, so the descriptor never leaks, and its own error is
    // reported only when no earlier cause would be hidden.
    if (::close(fd) != 0 && failure.empty())
        failure = std::string("close: ") + std::strerror(errno);
    if (failure.empty() && std::rename(temporary.c_str(), target.c_str()) != 0)
        failure = std::string("rename: ") + std::strerror(errno);
    return failure;
}

}  // namespace

IniFile::IniFile(std::filesystem::path path) : path_(std::move(path)) {}

void IniFile::Load()
{
    // The section without a header exists even when the file cannot be opened, and
    // sections_.back() below relies on it.
    sections_.assign(1, Section{});
    std::ifstream in(path_, std::ios::binary);
    if (!in)
        return;
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    if (text.starts_with("\xEF\xBB\xBF"))
        text.erase(0, 3);

    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without LF ends at the text's end; `start` then becomes size + 1 and the
        // loop stops.
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + start, end - start);
        // A CR before the line break is no content that a save could give back.
        while (line.ends_with('\r'))
            line.remove_suffix(1);
        start = end + 1;

        const std::string_view trimmed = Trim(line);
        // The size test also keeps front() and back() off an empty view. "[ net ]" opens the
        // section "net".
        if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
            sections_.push_back(Section{std::string(Trim(trimmed.substr(1, trimmed.size() - 2))), {}});
            continue;
        }
        const auto equals = line.find('=');
        // "; a=b" and "=5" are both kept as raw lines, stored from `line` and not from `trimmed`,
        // so their indentation survives a save.
        if (equals == std::string_view::npos || trimmed.starts_with(';') || Trim(line.substr(0, equals)).empty()) {
            sections_.back().entries.push_back(Entry{{}, std::string(line)});
            continue;
        }
        // The key is trimmed but the value is not: "port = 80" gives "port" and " 80". The split
        // is at the first "=", so "a=b=c" has the value "b=c".
        sections_.back().entries.push_back(
            Entry{std::string(Trim(line.substr(0, equals))), std::string(line.substr(equals + 1))});
    }
}

bool IniFile::Save() const
{
    std::string text;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        // Every header but that of the lines before the first one, an empty name too: leaving one
        // out would move its keys into the section before it.
        if (i > 0)
            text += "[" + sections_[i].name + "]\n";
        for (const Entry& entry : sections_[i].entries)
            text += entry.key.empty() ? entry.value + "\n" : entry.key + "=" + entry.value + "\n";
    }
    // A first line that itself starts with a byte-order mark keeps it: reading takes one mark away.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.insert(0, "\xEF\xBB\xBF");
    // Through a link, the file it points to is replaced and the link stays a link.
    const std::filesystem::path target = FollowSymbolicLinks(path_);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    const std::optional<std::filesystem::path> temporary = CreateTemporaryFileIn(folder);
    if (!temporary) {
        LogWarning("settings", "cannot save " + path_.string() + ": no temporary file in " + folder.string() + ": " +
                                   std::strerror(errno));
        return false;
    }
    const std::string failure = WriteReplacing(*temporary, target, text);
    if (!failure.empty()) {
        std::error_code ignored;
        // The overload with an error code does not throw, so a failed removal cannot keep the real
        // cause out of the log.
        std::filesystem::remove(*temporary, ignored);
        LogWarning("settings", "cannot save " + path_.string() + ": " + failure);
        return false;
    }
    return true;
}

// The first section of that name wins. The pointer leads into sections_, so adding a section or
// calling Load can invalidate it.
const IniFile::Section* IniFile::FindSection(std::string_view name) const
{
    for (const Section& section : sections_)
        if (!section.name.empty() && section.name == name)
            return &section;
    return nullptr;
}

const IniFile::Entry* IniFile::FindEntry(std::string_view section, std::string_view key) const
{
    if (const Section* found = FindSection(section))
        for (const Entry& entry : found->entries)
            if (!entry.key.empty() && entry.key == key)
                return &entry;
    return nullptr;
}

// A missing key and a key with an empty value look the same here; HasValue tells them apart.
std::string IniFile::Value(std::string_view section, std::string_view key) const
{
    const Entry* entry = FindEntry(section, key);
    return entry ? entry->value : std::string();
}

bool IniFile::HasValue(std::string_view section, std::string_view key) const
{
    return FindEntry(section, key) != nullptr;
}

bool IniFile::SetValue(std::string_view section, std::string_view key, std::string_view value)
{
    const auto readsBack = [](std::string_view name, std::string_view forbidden) {
        return !name.empty() && Trim(name) == name && name.find_first_of(forbidden) == std::string_view::npos;
    };
    // A key "[a" with the value "x]" would be saved as "[a=x]" and read back as a header; a key
    // ";a" would come back as a raw line.
    if (!readsBack(section, "\r\n") || !readsBack(key, "=\r\n") || key.front() == '[' || key.front() == ';')
        return false;
    std::string clean(value);
    for (char& c : clean)
        if (c == '\r' || c == '\n')
            c = ' ';
    // Before any Load the list is empty. A named section put at index 0 would be saved without its
    // header, as Save skips that one.
    if (sections_.empty())
        sections_.assign(1, Section{});
    if (Entry* entry = const_cast<Entry*>(FindEntry(section, key))) {
        entry->value = std::move(clean);
        return true;
    }
    Section* target = const_cast<Section*>(FindSection(section));
    // The pointer is taken after push_back, which may move every section to new memory.
    if (!target) {
        sections_.push_back(Section{std::string(section), {}});
        target = &sections_.back();
    }
    target->entries.push_back(Entry{std::string(key), std::move(clean)});
    return true;
}

}  // namespace korvex::platform
