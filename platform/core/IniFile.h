#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace korvex::platform {

// A UTF-8 INI file: sections of key=value lines. Keys and section names compare exactly.
// Order and unknown lines are kept when the file is written back.
class IniFile {
public:
    explicit IniFile(std::filesystem::path path);

    // Reads the file; a missing or unreadable file reads as empty. A UTF-8 byte-order mark at its
    // start is not part of the first line; a line ends at LF, and the CRs before it are no part of
    // it. What is read, saved and read again gives the same sections, keys and values.
    void Load();
    // Writes the whole file through a temporary file beside it, which is renamed onto it: the file
    // keeps its mode, a symbolic link keeps pointing to it, and a failed write leaves the old file
    // and no temporary one. False, with the cause in the log, when it cannot be written.
    bool Save() const;

    // The value of a key; empty when the section or key is missing.
    std::string Value(std::string_view section, std::string_view key) const;
    bool HasValue(std::string_view section, std::string_view key) const;
    // Sets a key, adding the section and key when missing. Line breaks in value are not allowed
    // and are replaced by blanks, so one value never turns into several lines. False, with nothing
    // set, for a section name or key that the file could not give back as it is: empty, with blanks
    // around it, holding a line break, or a key holding "=" or starting with "[" or ";".
    bool SetValue(std::string_view section, std::string_view key, std::string_view value);

private:
    struct Entry {
        std::string key;    // empty for a line that is not a key=value line
        std::string value;  // the value, or the whole line when key is empty
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };

    const Section* FindSection(std::string_view name) const;
    const Entry* FindEntry(std::string_view section, std::string_view key) const;

    std::filesystem::path path_;
    std::vector<Section> sections_;  // the first one, with an empty name, holds lines before any header
};

}  // namespace korvex::platform
