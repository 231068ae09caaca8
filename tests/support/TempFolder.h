#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace korvex::test {

// A fresh folder under the system's temporary folder (or under `parent`), removed with everything in
// it at the end.
class TempFolder {
public:
    explicit TempFolder(const std::filesystem::path& parent = std::filesystem::temp_directory_path())
    {
        std::string pattern = (parent / "korvex-launch-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~TempFolder()
    {
        std::error_code error;
        if (!path_.empty())
            std::filesystem::remove_all(path_, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    // Writes a file (creating its folders) and returns its path; `executable` sets mode 0755.
    std::filesystem::path Write(const std::filesystem::path& relative, std::string_view text,
                                bool executable = false) const
    {
        const auto file = path_ / relative;
        WriteFile(file, text, executable);
        return file;
    }

    static void WriteFile(const std::filesystem::path& file, std::string_view text, bool executable = false)
    {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        chmod(file.c_str(), executable ? 0755 : 0644);
    }

private:
    std::filesystem::path path_;
};

}  // namespace korvex::test
